// A person at the windows, as xdotool plays one: clicks, double clicks and
// arrow keys in a list, typing and pasting into a multi-line field up to its
// limit, Tab through dialogs whose framed labels are no stops, and the
// window manager's close on a message box.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/textctrl.h>
#include <wx/vlbox.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/automation.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"
#include "support/schedule_texts.h"
#include "support/temp_dir.h"
#include "windows/windows_support.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

using test::EventsOf;
using test::FindWindow;
using test::FocusWindow;
using test::InTopLevel;
using test::MessageBoxes;
using test::MoveTo;
using test::Script;
using test::ShownDialog;
using test::ShownWindowTitled;
using test::SimulatedController;
using test::Watchdog;
using test::WindowGone;
using test::WindowsTest;

constexpr const char* kDirectoryTitle = "CNC Part Program Directory";

// The number is padded with zeros to four digits after the letter: 100 gives "O0100". It may have
// four digits at most: 4 - digits.size() is unsigned and would wrap to a huge count for a fifth.
std::string ProgramName(int number) {
  std::string digits = std::to_string(number);
  return "O" + std::string(4 - digits.size(), '0') + digits;
}

// --- lists ------------------------------------------------------------------

TEST_F(WindowsTest, TwoClicksOnALineOfTheDeleteListMarkAndUnmarkItAndNothingIsDeleted) {
  test_support::TempDir work;
  test_support::TempDir store;
  std::filesystem::create_directory(store.path() + "programs");
  for (int number = 100; number <= 120; ++number) {
    store.Write("programs/" + ProgramName(number), ProgramName(number) + "\r\nM30\r\n");
  }
  SetupConfig(work.path().c_str(), work.path().c_str(), "NC", 1, 0, 0, 0);
  SimulatedController controller(store.path());
  ASSERT_TRUE(controller.Opened());
  MessageBoxes boxes(false);
  Watchdog watchdog("DeleteMutiProgramsAndSetup");
  // Once the directory is on the screen: click the third line (O0102)
  // twice, as mark and unmark, then Delete; Escape after the message.
  std::unique_ptr<Script> person;
  EventsOf painted(wxEVT_PAINT, kDirectoryTitle, [&](wxWindow& window) {
    if (person != nullptr || window.GetId() != DNC_ID_PROGRAM_LIST) return;
    const int line = window.GetCharHeight();
    const std::string third = MoveTo(InTopLevel(window, wxPoint(20, 2 * line + line / 2)));
    person = std::make_unique<Script>(
        FocusWindow(kDirectoryTitle) + " && " + third + " click 1 && sleep 0.6 && " + third +
        " click 1 && sleep 0.6 && xdotool key alt+d && sleep 1 && xdotool key Escape");
  });
  DeleteMutiProgramsAndSetup();
  ASSERT_NE(person, nullptr) << "the directory list was never painted";
  EXPECT_EQ(person->Finish(), 0);
  const std::vector<std::pair<std::string, std::string>> told{
      {"TESSALYDNC",
       "No Part Programs Selected. Please select one or more part program from the list."}};
  EXPECT_EQ(boxes.shown, told);
  for (int number = 100; number <= 120; ++number) {
    EXPECT_TRUE(std::filesystem::exists(store.path() + "programs/" + ProgramName(number)))
        << ProgramName(number) << " was deleted";
  }
}

TEST_F(WindowsTest, ADoubleClickOnAJobOpensItsEntryEditorWithTheLineMarkedOnce) {
  test_support::TempDir jobs;
  std::string record = test::Record("J0042");
  record.replace(12 + 62 + 6, 7, "PNO0077");  // job 2's program
  jobs.Write("J0042.SKD", record);
  SetupConfig(jobs.path().c_str(), jobs.path().c_str(), "NC", 1, 0, 0, 0);
  MessageBoxes boxes(false);
  Watchdog watchdog("EditJobSchedule with a double click");
  Script chooser(FocusWindow("Job Files") + " && xdotool type 42 && xdotool key Return");
  // Once the jobs are on the screen: a double click on the second line,
  // then Escape in the entry editor (if one came) and in the schedule.
  std::unique_ptr<Script> person;
  EventsOf painted(wxEVT_PAINT, "Edit Job Schedule", [&](wxWindow& window) {
    if (person != nullptr || window.GetId() != DNC_ID_SCHEDULE_JOBS) return;
    const int line = window.GetCharHeight();
    person = std::make_unique<Script>(
        FocusWindow("Edit Job Schedule") + " && " +
        MoveTo(InTopLevel(window, wxPoint(20, line + line / 2))) +
        " click --repeat 2 --delay 80 1 && { " + FocusWindow("Edit Job Schedule Entry") +
        " && xdotool key Escape && " + WindowGone("Edit Job Schedule Entry") + "; }; " +
        FocusWindow("Edit Job Schedule") + " && xdotool key Escape");
  });
  // The program field of each entry editor that took the focus.
  std::vector<std::string> entries;
  const wxWindow* seen_entry = nullptr;
  EventsOf entry(wxEVT_SET_FOCUS, "Edit Job Schedule Entry", [&](wxWindow& window) {
    wxWindow* top = wxGetTopLevelParent(&window);
    auto* program = dynamic_cast<wxTextCtrl*>(top->FindWindow(DNC_ID_ENTRY_PROGRAM));
    if (program == nullptr || top == seen_entry) return;
    seen_entry = top;
    entries.push_back(program->GetValue().utf8_string());
  });
  EditJobSchedule();
  EXPECT_EQ(chooser.Finish(), 0);
  ASSERT_NE(person, nullptr) << "the job list was never painted";
  EXPECT_EQ(person->Finish(), 0);
  EXPECT_EQ(entries, std::vector<std::string>{"77"}) << "not one entry editor, for job 2";
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().second;
}

// The selection dialog's template with 21 lines, walked down with the
// arrow keys from the first: the first line in view after every key.
class ListWalked final : public ShownDialog {
 public:
  static constexpr int kLines = 21;
  ListWalked() : ShownDialog(resources::Template(DNC_TEMPLATE_DIRECTORY_SELECT)) {}
  void Record() {
    if (list_ != nullptr) first_in_view.push_back(static_cast<int>(list_->GetVisibleRowsBegin()));
  }
  std::vector<int> first_in_view;
  int whole_rows = 0;
  int script_status = -1;

 protected:
  bool OnInitDialog() override {
    for (int i = 0; i < kLines; ++i) {
      ListInsertString(DNC_ID_PROGRAM_LIST, -1, ProgramName(100 + i) + "\t100\tPART");
    }
    return ShownDialog::OnInitDialog();
  }
  void Shown() override {
    wxWindow* window = ShownWindowTitled(kDirectoryTitle);
    list_ = window == nullptr ? nullptr
                              : dynamic_cast<wxVListBox*>(window->FindWindow(DNC_ID_PROGRAM_LIST));
    if (list_ == nullptr) {
      ADD_FAILURE() << "no list on the screen";
      EndDialog(ui::IDCANCEL);
      return;
    }
    whole_rows = list_->GetClientSize().y / list_->GetCharHeight();
    const int line = list_->GetCharHeight();
    person_ = std::make_unique<Script>(
        FocusWindow(kDirectoryTitle) + " && " + MoveTo(InTopLevel(*list_, wxPoint(20, line / 2))) +
        " click 1 && sleep 0.3 && for i in $(seq " + std::to_string(kLines - 1) +
        "); do xdotool key Down; sleep 0.15; done && sleep 0.3 && xdotool key Escape");
  }
  void OnCancel() override {
    script_status = person_ != nullptr ? person_->Finish() : -1;
    EndDialog(ui::IDCANCEL);
  }

 private:
  // Belongs to the dialog's window, which also deletes it; not to be used once the dialog is
  // closed.
  wxVListBox* list_ = nullptr;
  std::unique_ptr<Script> person_;
};

TEST_F(WindowsTest, ArrowKeysScrollAListOnlyWhenTheCaretLineLeavesTheView) {
  Watchdog watchdog("the arrow keys in the selection list");
  ListWalked dialog;
  // Each key has been handled when it is let go.
  EventsOf released(wxEVT_KEY_UP, kDirectoryTitle, [&](wxWindow& window) {
    if (window.GetId() == DNC_ID_PROGRAM_LIST) dialog.Record();
  });
  EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(dialog.script_status, 0);
  ASSERT_GT(dialog.whole_rows, 1);
  ASSERT_LT(dialog.whole_rows, ListWalked::kLines) << "the list shows every line: nothing to scroll";
  // The releases of the click's button are no key; the Downs' releases,
  // after caret lines 1 to 20, are.
  std::vector<int> want;
  for (int caret = 1; caret < ListWalked::kLines; ++caret) {
    want.push_back(std::max(0, caret - dialog.whole_rows + 1));
  }
  EXPECT_EQ(dialog.first_in_view, want);
}

// --- multi-line fields at their limit ---------------------------------------

// A template's multi-line field with its limit; once shown, a person types
// or pastes into it and presses Enter (the default button).
class FieldFilled final : public ShownDialog {
 public:
  FieldFilled(int template_id, int field, int limit, std::string script, std::string text = {})
      : ShownDialog(resources::Template(template_id)),
        field_(field),
        limit_(limit),
        script_(std::move(script)),
        text_(std::move(text)) {}
  // The text is taken both from the dialog's model and from the control on the screen, so that a
  // field cut in only one of them is noticed. Breaks are CR LF in the model and LF in the control.
  std::string model_at_ok;
  std::string window_at_ok;
  int script_status = -1;

 protected:
  bool OnInitDialog() override {
    LimitText(field_, limit_);
    SetDlgItemText(field_, text_);
    return ShownDialog::OnInitDialog();
  }
  void Shown() override {
    // The window is found by the dialog's own title, so no other window with that title may be on
    // the screen.
    wxWindow* window = ShownWindowTitled(GetWindowText());
    wxWindow* field = window == nullptr ? nullptr : window->FindWindow(field_);
    if (field == nullptr) {
      ADD_FAILURE() << "no field " << field_ << " on the screen";
      EndDialog(ui::IDCANCEL);
      return;
    }
    edit_ = dynamic_cast<wxTextCtrl*>(field);
    // The click gives the field the focus but leaves the caret wherever it lands; a script that
    // needs a certain place must move there itself. The plain Return at the end reaches OnOK even
    // from a multi-line field, where a break takes ctrl+Return.
    person_ = std::make_unique<Script>(FocusWindow(GetWindowText()) + " && " +
                                       MoveTo(InTopLevel(*field, wxPoint(10, 10))) +
                                       " click 1 && sleep 0.3 && " + script_ +
                                       " && sleep 1 && xdotool key Return");
  }
  // Both texts are read before EndDialog, while the control still exists. A field that is no
  // wxTextCtrl leaves window_at_ok empty.
  void OnOK() override {
    model_at_ok = GetDlgItemText(field_);
    if (edit_ != nullptr) window_at_ok = edit_->GetValue().utf8_string();
    if (person_) script_status = person_->Finish();
    EndDialog(ui::IDOK);
  }

 private:
  int field_;
  // Counted in the model's characters, so a line break uses up two.
  int limit_;
  std::string script_;
  std::string text_;
  wxTextCtrl* edit_ = nullptr;
  std::unique_ptr<Script> person_;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text. Turning "\n" into "\r\n" would otherwise find the
  // same "\n" again without end: in "a\nb" the match is at 1 and the next search starts at 3. An
  // empty `from` would match everywhere and must not be passed.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// 46 lines of 23 letters: 1,104 characters as typed, 1,150 as the model
// keeps them (a break is CR LF there).
std::string MailLines() {
  std::string text;
  for (int line = 1; line <= 46; ++line) {
    // The zero before numbers below 10 keeps every line at 7 + 16 = 23 letters, which the counts
    // in the paste test rely on. The numbers make the lines differ, so a cut in the wrong place
    // shows.
    text += "LINE" + std::string(line < 10 ? "0" : "") + std::to_string(line) + "-" +
            std::string(16, 'X') + "\n";
  }
  return text;
}

TEST_F(WindowsTest, TypingIntoAMultiLineFieldStopsAtItsLimit) {
  Watchdog watchdog("110 characters typed into the setup editor's comments");
  const std::string typed = std::string(100, 'A') + "0123456789";
  FieldFilled dialog(DNC_TEMPLATE_SETUP_EDITOR, DNC_ID_SETUP_COMMENTS, 81,
                     "xdotool type --delay 8 " + typed);
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(dialog.script_status, 0);
  EXPECT_EQ(dialog.window_at_ok, typed.substr(0, 81));
  EXPECT_EQ(dialog.model_at_ok, typed.substr(0, 81));
}

TEST_F(WindowsTest, APasteIntoAMultiLineFieldIsCutToItsLimitWhereItIsShown) {
  Watchdog watchdog("the mail pasted into its message");
  const std::string mail = MailLines();
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(mail)));
  wxTheClipboard->Close();
  // Pasted in front of a signature, which stays: the paste is what is cut.
  const std::string signature = "END OF MAIL";
  FieldFilled dialog(DNC_TEMPLATE_MAIL, DNC_ID_MAIL_MESSAGE, 1027,
                     "xdotool key ctrl+Home ctrl+v", signature);
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(dialog.script_status, 0);
  // 1,016 model characters of the paste: 40 whole lines of 25, and 16 of
  // the 41st.
  const std::string kept =
      Replaced(mail, "\n", "\r\n").substr(0, 1027 - signature.size()) + signature;
  EXPECT_EQ(dialog.model_at_ok, kept);
  EXPECT_EQ(dialog.window_at_ok, Replaced(kept, "\r\n", "\n"));
}

TEST_F(WindowsTest, ALineBreakTypedAtTheLimitIsRefusedLikeAnyOtherCharacter) {
  Watchdog watchdog("a line break at the limit of the setup editor's comments");
  // 80 letters leave room for one character, not for the two of a break.
  FieldFilled dialog(DNC_TEMPLATE_SETUP_EDITOR, DNC_ID_SETUP_COMMENTS, 81,
                     "xdotool type --delay 4 " + std::string(80, 'B') +
                         " && xdotool key ctrl+Return && xdotool type C");
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(dialog.script_status, 0);
  EXPECT_EQ(dialog.model_at_ok, std::string(80, 'B') + "C");
  EXPECT_EQ(dialog.window_at_ok, std::string(80, 'B') + "C");
}

// --- Tab ----------------------------------------------------------------------

// A template's dialog that a person walks through with Tab, then leaves
// with Escape.
class TabbedThrough final : public ShownDialog {
 public:
  TabbedThrough(int template_id, int tabs)
      : ShownDialog(resources::Template(template_id)), tabs_(tabs) {}
  int script_status = -1;

 protected:
  void Shown() override {
    person_ = std::make_unique<Script>(FocusWindow(GetWindowText()) + " && xdotool key --delay 150" +
                                       Repeated(" Tab", tabs_) + " && sleep 0.3 && xdotool key Escape");
  }
  void OnCancel() override {
    if (person_) script_status = person_->Finish();
    EndDialog(ui::IDCANCEL);
  }

 private:
  // The key is passed with its leading space, so that the copies form separate arguments of one
  // xdotool call.
  static std::string Repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key;
    return keys;
  }
  int tabs_;
  std::unique_ptr<Script> person_;
};

// Everything but plain labels and group boxes counts as input, and so would a kind added later.
bool TakesInput(ui::ControlKind kind) {
  return kind != ui::ControlKind::kStatic && kind != ui::ControlKind::kGroupBox;
}

TEST_F(WindowsTest, TabReachesOnlyControlsThatTakeInput) {
  for (int id : {DNC_TEMPLATE_COMM, DNC_TEMPLATE_PROGRAM_NUMBER, DNC_TEMPLATE_JOB_FILE,
                 DNC_TEMPLATE_JOB_ENTRY}) {
    SCOPED_TRACE("template " + std::to_string(id));
    const ui::DialogTemplate& tpl = resources::Template(id);
    std::set<int> input_ids;
    for (const ui::ControlTemplate& control : tpl.controls) {
      if (TakesInput(control.kind)) input_ids.insert(control.id);
    }
    Watchdog watchdog("Tab through template " + std::to_string(id));
    std::vector<int> stops;
    const std::string title(tpl.title);
    EventsOf focused(wxEVT_SET_FOCUS, title, [&](wxWindow& window) {
      stops.push_back(window.GetId());
    });
    // Once round every control of the template, and one more.
    TabbedThrough dialog(id, static_cast<int>(tpl.controls.size()) + 1);
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(dialog.script_status, 0);
    ASSERT_FALSE(stops.empty());
    for (int stop : stops) EXPECT_TRUE(input_ids.count(stop)) << "Tab stopped on " << stop;
  }
}

TEST_F(WindowsTest, TabAndEnterDuringATransferPressTheFocusedCancel) {
  test_support::TempDir dir;
  dir.Write("O0042.NC", "O0042 (BRACKET)\nG90\nM30\n");
  SetupConfig("", dir.path().c_str(), "NC", 1, 0, 0, 0);
  test::OpenLine line;
  ASSERT_TRUE(line.Opened());
  MessageBoxes boxes(false);
  Watchdog watchdog("SendProgramAndSetup with Tab and Enter");
  // The controller never answers: the bid waits while the keys come.
  Script person(FocusWindow("Communication with R5MT Machine") +
                " && xdotool key --delay 200 Tab Return");
  EXPECT_EQ(SendProgramAndSetup("O0042"), 2);
  EXPECT_EQ(person.Finish(), 0);
  const std::vector<int> bytes = test::ReadAll(line.Controller());
  // Three bytes at least, so that the first one is not also one of the last two. What lies between
  // is left open, as the number of bids depends on how soon the keys arrive.
  ASSERT_GE(bytes.size(), 3u);
  // In ASCII the line starts with ENQ, the bid, and ends with DLE EOT once Cancel is pressed.
  EXPECT_EQ(bytes.front(), 0x05);
  EXPECT_EQ(bytes[bytes.size() - 2], 0x10);
  EXPECT_EQ(bytes.back(), 0x04);
}

// --- the window manager's close ----------------------------------------------

struct CloseCase {
  unsigned type;
  const char* keys_after;  // pressed in the box still there after the close; none: gone
  int answer;
};

TEST_F(WindowsTest, TheWindowManagersCloseIsEscapeAndAYesNoBoxWaitsForYesOrNo) {
  const CloseCase cases[] = {
      {ui::MB_YESNO | ui::MB_ICONQUESTION, "alt+y", ui::IDYES},
      {ui::MB_OKCANCEL, nullptr, ui::IDCANCEL},
      {ui::MB_OK | ui::MB_ICONEXCLAMATION, nullptr, ui::IDOK},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    Watchdog watchdog("a message box the window manager closes");
    std::string steps = FindWindow("TESSALYDNC") + " && sleep 0.3 && " + TESSALY_CLOSE_REQUEST +
                        " \"$w\" && sleep 0.5";
    steps += c.keys_after != nullptr
                 ? " && " + FocusWindow("TESSALYDNC") + " && xdotool key " + c.keys_after
                 : " && " + WindowGone("TESSALYDNC");
    Script person(steps);
    EXPECT_EQ(ui::MessageBox("Overwrite O0042?", c.type), c.answer);
    EXPECT_EQ(person.Finish(), 0);
  }
}

}  // namespace
}  // namespace tessaly
