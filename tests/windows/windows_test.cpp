// The dialogs as real windows on an X display (Xvfb): every template as a
// top-level window laid out from its dialog units, and real input from
// xdotool (keys and clicks through the X server, not the automation queue)
// reaching the dialogs as the same messages a driver's would.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/windows.h"
#include "programs/prog_num_dlg.h"
#include "resources/templates.h"
#include "support/temp_dir.h"
#include "windows/windows_support.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;
using test::BaseUnitsOf;
using test::FindWindow;
using test::InPixels;
using test::TitleNeeds;
using test::Units;
using test::FocusWindow;
using test::MessageBoxes;
using test::OpenLine;
using test::ReadAll;
using test::Script;
using test::Probe;
using test::ShownDialog;
using test::ShownWindowTitled;
using test::Watchdog;
using test::WindowGone;
using test::WindowsTest;

// --- every template as a window ---------------------------------------------

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.emplace_back(text.substr(start, end - start));
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

// What the window's control shows against what its template says, the
// controls shifted right by `shift` pixels in a window widened for its title.
void ExpectControlAsTemplated(wxWindow& widget, const ControlTemplate& control, Units units,
                              int shift) {
  SCOPED_TRACE("control " + std::to_string(control.id) + " \"" + std::string(control.text) + "\"");
  if (control.id != ui::kNoId) {
    EXPECT_EQ(widget.GetId(), control.id);
  }
  const wxRect want = InPixels(control.rect, units);
  EXPECT_EQ(widget.GetPosition(), want.GetPosition() + wxPoint(shift, 0));
  EXPECT_EQ(widget.GetSize().x, want.width);
  if (control.kind == ControlKind::kComboBox) {
    // A drop-down list's template height is that of its open list; closed,
    // it is as tall as an edit.
    EXPECT_EQ(widget.GetSize().y, InPixels({0, 0, 0, 12}, units).height);
  } else if (control.kind == ControlKind::kListBox) {
    // As tall as the whole lines that fit into its rectangle: none is cut.
    const int line = widget.GetCharHeight();
    EXPECT_EQ(widget.GetClientSize().y % line, 0) << "the bottom line is cut";
    EXPECT_LE(widget.GetSize().y, want.height);
    EXPECT_GT(widget.GetSize().y, want.height - line);
  } else {
    EXPECT_EQ(widget.GetSize().y, want.height);
  }
  const std::string text(control.text);
  switch (control.kind) {
    case ControlKind::kEdit:
      EXPECT_EQ(static_cast<wxTextCtrl&>(widget).GetValue().utf8_string(), text);
      break;
    case ControlKind::kComboBox: {
      std::vector<std::string> items;
      for (const wxString& item : static_cast<wxChoice&>(widget).GetStrings()) {
        items.push_back(item.utf8_string());
      }
      EXPECT_EQ(items, Lines(text));
      break;
    }
    case ControlKind::kListBox:
      break;
    case ControlKind::kStatic:
      if (control.id != ui::kNoId) {
        EXPECT_EQ(static_cast<wxControl&>(widget).GetLabelText().utf8_string(), text);
        break;
      }
      [[fallthrough]];
    default:
      // The '&' of a label marks its mnemonic and is not shown.
      EXPECT_EQ(static_cast<wxControl&>(widget).GetLabel().utf8_string(), text);
      EXPECT_EQ(static_cast<wxControl&>(widget).GetLabelText().utf8_string(),
                wxControl::RemoveMnemonics(wxString::FromUTF8(text)).utf8_string());
      break;
  }
}

void ExpectWindowAsTemplated(const DialogTemplate& tpl) {
  const std::string title(tpl.title);
  wxTopLevelWindow* window = ShownWindowTitled(title);
  ASSERT_NE(window, nullptr) << "no window titled " << title;
  // A top-level window the X server shows, not only a toolkit object.
  EXPECT_EQ(Script(FindWindow(title)).Finish(), 0) << "the X server shows no window titled " << title;
  const wxFont font = window->GetFont();
  EXPECT_EQ(font.GetPointSize(), tpl.point_size);
  EXPECT_EQ(font.GetFamily(), wxFONTFAMILY_SWISS);
  const Units units = BaseUnitsOf(font);
  const wxSize templated = InPixels(tpl.rect, units).GetSize();
  const wxSize client = window->GetClientSize();
  EXPECT_EQ(client.y, templated.y);
  EXPECT_GE(client.x, templated.x);
  EXPECT_GE(client.x, TitleNeeds(title)) << "the title bar cuts the title";
  const wxWindowList& children = window->GetChildren();
  ASSERT_EQ(children.size(), tpl.controls.size());
  const int shift = (client.x - templated.x) / 2;
  std::size_t index = 0;
  for (wxWindow* child : children) {
    ExpectControlAsTemplated(*child, tpl.controls[index++], units, shift);
  }
}

// The figures the window checks below are made of, worked by hand, so that
// they cannot share a mistake with the backend's conversion.
TEST(DialogUnits, KnownFiguresOfTheBaseUnits) {
  struct Case {
    int letters_width;
    int average;
  };
  // 52 letters of 312 pixels average 6; of 338, 6.5 and so 7; of 337, 6.48.
  for (const Case c : {Case{312, 6}, Case{338, 7}, Case{337, 6}, Case{390, 8}}) {
    EXPECT_EQ(test::AverageLetterWidth(c.letters_width), c.average) << c.letters_width;
  }
  struct RectCase {
    Units units;
    ui::Rect rect;
    wxRect pixels;
  };
  const RectCase cases[] = {
      // 7 * 6 / 4 = 10.5 -> 11, 7 * 13 / 8 = 11.375 -> 11, 50 * 6 / 4 = 75,
      // 14 * 13 / 8 = 22.75 -> 23.
      {{6, 13}, {7, 7, 50, 14}, {11, 11, 75, 23}},
      // 7 * 7 / 4 = 12.25 -> 12, 7 * 16 / 8 = 14, 50 * 7 / 4 = 87.5 -> 88,
      // 14 * 16 / 8 = 28.
      {{7, 16}, {7, 7, 50, 14}, {12, 14, 88, 28}},
      // 186 * 6 / 4 = 279, 95 * 13 / 8 = 154.375 -> 154, 0 stays 0.
      {{6, 13}, {0, 0, 186, 95}, {0, 0, 279, 154}},
  };
  for (const RectCase& c : cases) {
    EXPECT_EQ(InPixels(c.rect, c.units), c.pixels)
        << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
  }
}

TEST_F(WindowsTest, EveryTemplateOpensAsATopLevelWindowLaidOutFromItsDialogUnits) {
  for (int id : resources::TemplateIds()) {
    SCOPED_TRACE("template " + std::to_string(id));
    const DialogTemplate& tpl = resources::Template(id);
    Watchdog watchdog("template " + std::to_string(id));
    bool looked = false;
    Probe probe(tpl, [&] {
      looked = true;
      ExpectWindowAsTemplated(tpl);
    });
    EXPECT_EQ(probe.DoModal(), ui::IDOK);
    EXPECT_TRUE(looked);
    EXPECT_EQ(ShownWindowTitled(std::string(tpl.title)), nullptr) << "the window outlived its dialog";
  }
}

// --- real input ---------------------------------------------------------------

TEST_F(WindowsTest, TypedNumberAndEnterCloseTheNumberDialogWithItsProgramName) {
  Watchdog watchdog("the program number dialog");
  Script person(FocusWindow("Enter Part Program Number") +
                " && xdotool type --delay 50 42 && xdotool key Return");
  CProgNumDlg dialog;
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(dialog.GetProgramName(), "O0042");
  EXPECT_EQ(person.Finish(), 0);
}

// A dialog on the setup editor's template that, once shown, has a person
// type into its multi-line comments: Ctrl+Enter breaks the line, Enter
// presses the default button.
class CommentsTyped final : public ShownDialog {
 public:
  CommentsTyped() : ShownDialog(resources::Template(DNC_TEMPLATE_SETUP_EDITOR)) {}
  std::string comments_at_ok;
  int script_status = -1;

 protected:
  void Shown() override {
    wxTopLevelWindow* window = ShownWindowTitled("Edit Setup File");
    if (window == nullptr || window->FindWindow(DNC_ID_SETUP_COMMENTS) == nullptr) {
      ADD_FAILURE() << "no comments field on the screen";
      EndDialog(ui::IDCANCEL);
      return;
    }
    const wxPoint middle = window->FindWindow(DNC_ID_SETUP_COMMENTS)->GetScreenRect().GetPosition() +
                           wxPoint(10, 10);
    person_ = std::make_unique<Script>(
        FocusWindow("Edit Setup File") + " && xdotool mousemove --sync " +
        std::to_string(middle.x) + " " + std::to_string(middle.y) +
        " click 1 && xdotool type --delay 30 abc && xdotool key ctrl+Return && "
        "xdotool type --delay 30 def && xdotool key Return");
  }
  void OnOK() override {
    comments_at_ok = GetDlgItemText(DNC_ID_SETUP_COMMENTS);
    if (person_) script_status = person_->Finish();
    EndDialog(ui::IDOK);
  }

 private:
  std::unique_ptr<Script> person_;
};

TEST_F(WindowsTest, CtrlEnterBreaksAMultiLineEditsLineAndEnterPressesTheDefaultButton) {
  Watchdog watchdog("the comments typed into the setup editor's template");
  CommentsTyped dialog;
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(dialog.comments_at_ok, "abc\r\ndef");
  EXPECT_EQ(dialog.script_status, 0);
}

TEST_F(WindowsTest, TheFileRequestIsTheDesktopsOpenDialogInTheGivenDirectoryWithThePattern) {
  test_support::TempDir dir;
  dir.Write("J0042.SKD", "");
  dir.Write("J0007.TXT", "");
  Watchdog watchdog("the open dialog");
  // The pattern in lower case lists the upper-case file: the only line,
  // chosen with Down and Enter.
  Script person(FocusWindow("Open") + " && xdotool key --delay 200 Down Return");
  std::string chosen;
  EXPECT_TRUE(ui::RequestFileOpen(dir.path(), "*.skd", chosen));
  EXPECT_EQ(chosen, dir.path() + "J0042.SKD");
  EXPECT_EQ(person.Finish(), 0);
}

// A dialog that opens the number dialog on top of itself once shown.
class UnderTheNumberDialog final : public ShownDialog {
 public:
  UnderTheNumberDialog() : ShownDialog(resources::Template(DNC_TEMPLATE_SETUP_EDITOR)) {}
  int inner_result = -1;

 protected:
  void Shown() override {
    CProgNumDlg inner;
    inner_result = inner.DoModal();
  }
};

TEST_F(WindowsTest, ADialogTakesKeysAgainOnceTheDialogOpenedOnTopOfItCloses) {
  Watchdog watchdog("the setup editor's template under the number dialog");
  Script person(FocusWindow("Enter Part Program Number") + " && xdotool key Escape && " +
                WindowGone("Enter Part Program Number") + " && " + FocusWindow("Edit Setup File") +
                " && xdotool key Escape");
  UnderTheNumberDialog dialog;
  EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(dialog.inner_result, ui::IDCANCEL);
  EXPECT_EQ(person.Finish(), 0);
}

TEST_F(WindowsTest, DeletingOneProgramAsksInARealMessageBoxAndNoSendsNothing) {
  OpenLine line;
  ASSERT_TRUE(line.Opened());
  MessageBoxes boxes(true);
  Watchdog watchdog("DeleteSingleProgramAndSetup");
  Script person(FocusWindow("Enter Part Program Number") +
                " && xdotool type --delay 50 42 && xdotool key Return && " +
                FocusWindow("TESSALYDNC") + " && xdotool key alt+n");
  DeleteSingleProgramAndSetup();
  EXPECT_EQ(person.Finish(), 0);
  const std::vector<std::pair<std::string, std::string>> asked{
      {"TESSALYDNC", "Are you sure? You want to delete Part Program: O0042?"}};
  EXPECT_EQ(boxes.shown, asked);
  EXPECT_TRUE(ReadAll(line.Controller()).empty()) << "something was sent after No";
}

// Reads what the library sends; once its bid (ENQ) has come, clicks Cancel
// of the communication dialog; stops at DLE EOT.
class CancellingController {
 public:
  static constexpr int kEnq = 0x05;
  static constexpr int kDle = 0x10;
  static constexpr int kEot = 0x04;

  explicit CancellingController(platform::SerialPort& line)
      : line_(line), thread_([this] { Serve(); }) {}
  ~CancellingController() { Stop(); }
  // What came on the line, and whether the click was made.
  std::vector<int> Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }
  int ClickStatus() { return click_ == nullptr ? -1 : click_->Finish(); }

 private:
  void Serve() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    for (bool last_look = false; !last_look && std::chrono::steady_clock::now() < until;) {
      last_look = stop_;
      platform::Waitable* source = &line_;
      platform::TheClock().WaitUntil({&source, 1}, platform::TheClock().NowMs() + 50);
      for (int byte; (byte = line_.ReadByte()) >= 0;) bytes_.push_back(byte);
      if (click_ == nullptr && !bytes_.empty() && bytes_.front() == kEnq) ClickCancel();
      if (bytes_.size() >= 2 && bytes_[bytes_.size() - 2] == kDle && bytes_.back() == kEot) return;
    }
  }
  // Cancel sits at 155, 60 (56 by 17) of the dialog's 367 by 118 units:
  // its middle, as a share of the window's size, is the same in pixels.
  void ClickCancel() {
    click_ = std::make_unique<Script>(
        FocusWindow("Communication with R5MT Machine") +
        " && eval \"$(xdotool getwindowgeometry --shell \"$w\")\" && xdotool mousemove --window "
        "\"$w\" $((WIDTH * 366 / 734)) $((HEIGHT * 137 / 236)) click 1");
  }

  platform::SerialPort& line_;
  std::atomic<bool> stop_{false};
  std::vector<int> bytes_;
  std::unique_ptr<Script> click_;
  std::thread thread_;
};

TEST_F(WindowsTest, ClickingCancelDuringATransferEndsItWithDleEot) {
  test_support::TempDir dir;
  dir.Write("O0042.NC", "O0042 (BRACKET)\nG90\nM30\n");
  SetupConfig("", dir.path().c_str(), "NC", 1, 0, 0, 0);
  OpenLine line;
  ASSERT_TRUE(line.Opened());
  MessageBoxes boxes(false);
  Watchdog watchdog("SendProgramAndSetup");
  CancellingController controller(line.Controller());
  EXPECT_EQ(SendProgramAndSetup("O0042"), 2);
  const std::vector<int> bytes = controller.Stop();
  EXPECT_EQ(controller.ClickStatus(), 0);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.front(), CancellingController::kEnq);
  EXPECT_EQ(bytes[bytes.size() - 2], CancellingController::kDle);
  EXPECT_EQ(bytes.back(), CancellingController::kEot);
  EXPECT_TRUE(boxes.shown.empty()) << "a message box came: " << boxes.shown.front().second;
}

}  // namespace
}  // namespace tessaly
