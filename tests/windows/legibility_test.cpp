// Windows an operator reads at the machine: a list shows that it holds more
// than it shows, Space marks the caret line, a multi-line field breaks a long
// line at its width, only the field with the focus shows a selection,
// message boxes carry their icons and buttons of the dialogs' size, and a
// larger text scale grows the dialogs without their controls running into
// each other.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/vlbox.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"
#include "support/temp_dir.h"
#include "windows/windows_support.h"

// The toolkit's own sizes of a control, which wxWidgets does not give.
extern "C" {
void gtk_widget_get_preferred_width(void* widget, int* minimum, int* natural);
void gtk_widget_get_preferred_height(void* widget, int* minimum, int* natural);
void* gtk_bin_get_child(void* bin);
}

namespace tessaly {
namespace {

using test::BaseUnitsOf;
using test::FocusWindow;
using test::InPixels;
using test::Probe;
using test::Script;
using test::ShownDialog;
using test::ShownWindowTitled;
using test::TitleNeeds;
using test::Units;
using test::Watchdog;
using test::WindowsTest;

constexpr const char* kDirectoryTitle = "CNC Part Program Directory";

void FillDirectory(ui::Dialog& dialog, int lines) {
  for (int i = 0; i < lines; ++i) {
    dialog.ListInsertString(DNC_ID_PROGRAM_LIST, -1,
                            "O0" + std::to_string(100 + i) + "\tO0" + std::to_string(100 + i) +
                                "\tPART\t    100");
  }
}

// TESSALY_UI_SCALE for the life of the object (unset for none).
class UiScale {
 public:
  explicit UiScale(const char* factor) {
    if (factor != nullptr) ::setenv("TESSALY_UI_SCALE", factor, 1);
  }
  ~UiScale() { ::unsetenv("TESSALY_UI_SCALE"); }
};

wxWindow* ProgramList() {
  wxWindow* window = ShownWindowTitled(kDirectoryTitle);
  return window == nullptr ? nullptr : window->FindWindow(DNC_ID_PROGRAM_LIST);
}

// --- lists ------------------------------------------------------------------

// The width the list's frame and scroll bar take from its lines, at a text
// scale.
int WidthBesideTheLines(int lines, const char* scale = nullptr) {
  const UiScale scaled(scale);
  std::optional<int> beside;
  Probe probe(
      resources::Template(DNC_TEMPLATE_DIRECTORY_SELECT),
      [&] {
        if (wxWindow* list = ProgramList()) beside = list->GetSize().x - list->GetClientSize().x;
      },
      [lines](ui::Dialog& dialog) { FillDirectory(dialog, lines); });
  probe.DoModal();
  EXPECT_TRUE(beside.has_value()) << "no list on the screen";
  return beside.value_or(0);
}

TEST_F(WindowsTest, AListWhoseLinesDoNotFitShowsItsScrollBarBesideThem) {
  Watchdog watchdog("the directory with 1 and with 21 lines");
  // One line fits: no bar. Twenty-one do not: a bar that takes its own
  // room, not one overlaid on the lines and hidden until the pointer comes.
  const int one = WidthBesideTheLines(1);
  const int many = WidthBesideTheLines(21);
  EXPECT_GE(many - one, 6) << "no scroll bar beside 21 lines";
}

TEST_F(WindowsTest, AListsScrollBarGrowsWithTheTextScale) {
  Watchdog watchdog("the directory's scroll bar at two text scales");
  const int plain = WidthBesideTheLines(21, "1") - WidthBesideTheLines(1, "1");
  const int large = WidthBesideTheLines(21, "1.5") - WidthBesideTheLines(1, "1.5");
  EXPECT_GE(large * 10, plain * 13) << plain << " px at 1, " << large << " px at 1.5";
}

// The selection list with 21 lines, given Space and arrow keys before any
// click: the marks the dialog holds when it is cancelled.
class MarkedByKeys final : public ShownDialog {
 public:
  explicit MarkedByKeys(std::string keys)
      : ShownDialog(resources::Template(DNC_TEMPLATE_DIRECTORY_SELECT)), keys_(std::move(keys)) {}
  std::vector<int> marked;
  int script_status = -1;

 protected:
  bool OnInitDialog() override {
    FillDirectory(*this, 21);
    return ShownDialog::OnInitDialog();
  }
  void Shown() override {
    person_ = std::make_unique<Script>(FocusWindow(kDirectoryTitle) + " && xdotool key --delay 200 " +
                                       keys_ + " && sleep 0.3 && xdotool key Escape");
  }
  void OnCancel() override {
    for (int line = 0; line < ListGetCount(DNC_ID_PROGRAM_LIST); ++line) {
      if (ListGetSel(DNC_ID_PROGRAM_LIST, line)) marked.push_back(line);
    }
    if (person_) script_status = person_->Finish();
    EndDialog(ui::IDCANCEL);
  }

 private:
  std::string keys_;
  std::unique_ptr<Script> person_;
};

TEST_F(WindowsTest, SpaceMarksTheCaretLineAlsoBeforeTheListWasClicked) {
  Watchdog watchdog("Space in the selection list");
  // The list has the focus from the start, its caret on the first line.
  MarkedByKeys dialog("space Down Down space");
  EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(dialog.script_status, 0);
  EXPECT_EQ(dialog.marked, (std::vector<int>{0, 2}));
}

// --- fields -------------------------------------------------------------------

// Where the last character of a long line of words, typed without a break,
// stands in each template's multi-line field.
struct LongLineSeen {
  wxPoint last{-1, -1};
  int width = 0;
  int line_height = 0;
};

TEST_F(WindowsTest, AMultiLineFieldBreaksALongLineAtItsWidth) {
  std::string words;
  for (int i = 0; i < 30; ++i) words += "BRACKET " + std::to_string(i) + " ";
  const std::pair<int, int> fields[] = {
      {DNC_TEMPLATE_SETUP_EDITOR, DNC_ID_SETUP_COMMENTS},
      {DNC_TEMPLATE_MAIL, DNC_ID_MAIL_MESSAGE},
  };
  for (const auto& [template_id, field] : fields) {
    SCOPED_TRACE("template " + std::to_string(template_id));
    Watchdog watchdog("a long line in template " + std::to_string(template_id) + "'s field");
    const ui::DialogTemplate& tpl = resources::Template(template_id);
    LongLineSeen seen;
    Probe probe(
        tpl,
        [&] {
          wxWindow* window = ShownWindowTitled(std::string(tpl.title));
          auto* edit = window == nullptr ? nullptr
                                         : dynamic_cast<wxTextCtrl*>(window->FindWindow(field));
          if (edit == nullptr) return;
          seen.last = edit->PositionToCoords(edit->GetLastPosition());
          seen.width = edit->GetClientSize().x;
          seen.line_height = edit->GetCharHeight();
        },
        [&](ui::Dialog& dialog) { dialog.SetDlgItemText(field, words); });
    probe.DoModal();
    ASSERT_GT(seen.width, 0) << "no field on the screen";
    EXPECT_GE(seen.last.x, 0);
    EXPECT_LT(seen.last.x, seen.width) << "the line runs on beyond the field";
    EXPECT_GT(seen.last.y, seen.line_height) << "the line was not broken";
  }
}

// The setup editor's comments, typed into and selected whole, then left for
// the part name with a click: a picture of the comments taken after.
class SelectionLeftBehind final : public ShownDialog {
 public:
  explicit SelectionLeftBehind(std::string picture)
      : ShownDialog(resources::Template(DNC_TEMPLATE_SETUP_EDITOR)),
        picture_(std::move(picture)) {}
  int script_status = -1;

 protected:
  void Shown() override {
    wxWindow* window = ShownWindowTitled("Edit Setup File");
    wxWindow* comments = window == nullptr ? nullptr : window->FindWindow(DNC_ID_SETUP_COMMENTS);
    wxWindow* part = window == nullptr ? nullptr : window->FindWindow(DNC_ID_SETUP_PART);
    if (comments == nullptr || part == nullptr) {
      ADD_FAILURE() << "no comments or part name on the screen";
      EndDialog(ui::IDCANCEL);
      return;
    }
    const wxRect shot = comments->GetScreenRect();
    person_ = std::make_unique<Script>(
        FocusWindow("Edit Setup File") + " && " + ClickAt(shot) +
        " && xdotool type --delay 30 abc && xdotool key ctrl+a && sleep 0.3 && " +
        ClickAt(part->GetScreenRect()) + " && sleep 0.5 && import -window root -crop " +
        std::to_string(shot.width) + "x" + std::to_string(shot.height) + "+" +
        std::to_string(shot.x) + "+" + std::to_string(shot.y) + " " + picture_ +
        " && xdotool key Escape");
  }
  void OnCancel() override {
    if (person_) script_status = person_->Finish();
    EndDialog(ui::IDCANCEL);
  }

 private:
  static std::string ClickAt(const wxRect& rect) {
    return "xdotool mousemove --sync " + std::to_string(rect.x + 10) + " " +
           std::to_string(rect.y + rect.height / 2) + " click 1";
  }
  std::string picture_;
  std::unique_ptr<Script> person_;
};

// Pixels of the toolkit's selection colour: blue far above red.
int SelectionPixels(const wxImage& image) {
  int count = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.GetBlue(x, y) > image.GetRed(x, y) + 100) ++count;
    }
  }
  return count;
}

TEST_F(WindowsTest, AFieldThatLostTheFocusShowsNoSelection) {
  test_support::TempDir dir;
  const std::string picture = dir.path() + "comments.png";
  Watchdog watchdog("the comments left with their text selected");
  SelectionLeftBehind dialog(picture);
  EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
  ASSERT_EQ(dialog.script_status, 0);
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  ASSERT_TRUE(image.LoadFile(picture, wxBITMAP_TYPE_PNG));
  // "abc" selected would be some 20 by 13 pixels of it.
  EXPECT_LT(SelectionPixels(image), 20);
}

// --- message boxes ----------------------------------------------------------

struct BoxSeen {
  std::string font_face;
  int point_size = 0;
  wxRect rect;  // on the screen
  wxSize icon;
  std::vector<wxSize> buttons;
  Units units{};
  int client_width = 0;
};

// Looks at each message box before it is shown, and answers it at once.
class BoxLook final : public wxModalDialogHook {
 public:
  explicit BoxLook(int answer) : answer_(answer) { Register(); }
  ~BoxLook() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    BoxSeen box;
    box.font_face = dialog->GetFont().GetFaceName().utf8_string();
    box.point_size = dialog->GetFont().GetPointSize();
    box.units = BaseUnitsOf(dialog->GetFont());
    // The toolkit's own boxes have no window before they are shown.
    if (dialog->GetHandle() != nullptr) {
      box.client_width = dialog->GetClientSize().x;
      box.rect = dialog->GetScreenRect();
    }
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* icon = dynamic_cast<wxStaticBitmap*>(child); icon && icon->GetBitmap().IsOk()) {
        box.icon = icon->GetBitmap().GetSize();
      }
      if (dynamic_cast<wxButton*>(child) != nullptr) box.buttons.push_back(child->GetSize());
    }
    seen.push_back(box);
    return answer_;
  }
  void Exit(wxDialog*) override {}
  std::vector<BoxSeen> seen;

 private:
  int answer_;
};

TEST_F(WindowsTest, AMessageBoxShowsTheIconOfItsTypeAndButtonsOfTheDialogsSize) {
  struct Case {
    unsigned type;
    int answer;
    int want;
    std::size_t buttons;
  };
  const Case cases[] = {
      {ui::MB_YESNO | ui::MB_ICONQUESTION, wxID_NO, ui::IDNO, 2},
      {ui::MB_OK | ui::MB_ICONEXCLAMATION, wxID_OK, ui::IDOK, 1},
      {ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, wxID_CANCEL, ui::IDCANCEL, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    Watchdog watchdog("a message box of type " + std::to_string(c.type));
    BoxLook look(c.answer);
    EXPECT_EQ(ui::MessageBox("Please enter an integer between 0 and 9999", c.type), c.want);
    ASSERT_EQ(look.seen.size(), 1u);
    const BoxSeen& box = look.seen.front();
    // In the dialogs' font, 8 points, with 50 by 14 units for each button.
    EXPECT_EQ(box.point_size, 8);
    EXPECT_GE(box.icon.y, 24) << "no icon, or one too small to make out";
    EXPECT_EQ(box.buttons.size(), c.buttons);
    for (const wxSize& button : box.buttons) {
      EXPECT_EQ(button, InPixels({0, 0, 50, 14}, box.units).GetSize());
    }
    EXPECT_GE(box.client_width, TitleNeeds(std::string(ui::kAppName)));
  }
}

// --- a larger text --------------------------------------------------------

// How a template's window came out at a text scale.
struct ScaledLook {
  int point_size = 0;
  wxSize client;
  wxRect rect;  // on the screen
  std::vector<wxWindow*> controls;
  int check_mark_width = 0;  // the first check box's, without its label
  bool looked = false;
};

int CheckMarkWidth(wxWindow& check) {
  int whole = 0;
  int label = 0;
  int natural = 0;
  gtk_widget_get_preferred_width(check.GetHandle(), &whole, &natural);
  gtk_widget_get_preferred_width(gtk_bin_get_child(check.GetHandle()), &label, &natural);
  return whole - label;
}

bool Within(const wxRect& inner, const wxRect& outer) {
  return outer.Contains(inner.GetTopLeft()) && outer.Contains(inner.GetBottomRight());
}

// Every control inside the client area; none overlaps another, but for the
// group boxes round theirs; each at least as tall as the toolkit needs to
// draw it; drop-down lists as tall as the edits beside them.
void ExpectLaidOutCleanly(const std::vector<wxWindow*>& controls, wxSize client) {
  int edit_height = 0;
  for (wxWindow* control : controls) {
    if (dynamic_cast<wxTextCtrl*>(control) != nullptr && !control->HasFlag(wxTE_MULTILINE)) {
      edit_height = control->GetSize().y;
    }
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    wxWindow& control = *controls[i];
    const wxRect rect = control.GetRect();
    SCOPED_TRACE("control " + std::to_string(control.GetId()) + " \"" +
                 control.GetLabel().utf8_string() + "\"");
    EXPECT_TRUE(Within(rect, wxRect(client))) << "outside the client area";
    const bool group = dynamic_cast<wxStaticBox*>(&control) != nullptr;
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const wxRect other = controls[j]->GetRect();
      const bool framed = dynamic_cast<wxStaticBox*>(controls[j]) != nullptr;
      if ((group && Within(other, rect)) || (framed && Within(rect, other))) continue;
      EXPECT_FALSE(rect.Intersects(other)) << "runs into control " << controls[j]->GetId();
    }
    if (dynamic_cast<wxCheckBox*>(&control) != nullptr || dynamic_cast<wxChoice*>(&control)) {
      int minimum = 0;
      int natural = 0;
      gtk_widget_get_preferred_height(control.GetHandle(), &minimum, &natural);
      EXPECT_LE(minimum, rect.height) << "cut: the toolkit needs " << minimum;
    }
    if (dynamic_cast<wxChoice*>(&control) != nullptr) {
      EXPECT_EQ(rect.height, edit_height);
    }
  }
}

ScaledLook LookAt(int template_id, const char* factor) {
  const UiScale scale(factor);
  ScaledLook look;
  const ui::DialogTemplate& tpl = resources::Template(template_id);
  Probe probe(tpl, [&] {
    wxWindow* window = ShownWindowTitled(std::string(tpl.title));
    if (window == nullptr) return;
    look.looked = true;
    look.point_size = window->GetFont().GetPointSize();
    look.client = window->GetClientSize();
    look.rect = window->GetScreenRect();
    for (wxWindow* child : window->GetChildren()) {
      look.controls.push_back(child);
      if (look.check_mark_width == 0 && dynamic_cast<wxCheckBox*>(child) != nullptr) {
        look.check_mark_width = CheckMarkWidth(*child);
      }
    }
    ExpectLaidOutCleanly(look.controls, look.client);
  });
  probe.DoModal();
  return look;
}

TEST_F(WindowsTest, AtOneAndAHalfTimesTheTextTheSetupEditorGrowsWithItsCheckMarks) {
  Watchdog watchdog("the setup editor at two text scales");
  const ScaledLook plain = LookAt(DNC_TEMPLATE_SETUP_EDITOR, "1");
  const ScaledLook large = LookAt(DNC_TEMPLATE_SETUP_EDITOR, "1.5");
  ASSERT_TRUE(plain.looked && large.looked) << "no setup editor on the screen";
  EXPECT_EQ(plain.point_size, 8);
  EXPECT_EQ(large.point_size, 12);
  EXPECT_GE(large.client.x * 10, plain.client.x * 14);
  EXPECT_GE(large.client.y * 10, plain.client.y * 14);
  // The check mark grows with the text (by some 6 pixels from 8 to 12
  // points): left at its plain size, both are as wide.
  EXPECT_GE(large.check_mark_width - plain.check_mark_width, 4)
      << plain.check_mark_width << " px at 1, " << large.check_mark_width << " px at 1.5";
}

// How much of the screen's work area `rect` takes in the direction it
// takes more of.
double ShareOfScreen(const wxRect& rect) {
  const wxRect screen = wxDisplay().GetClientArea();
  return std::max(static_cast<double>(rect.width) / screen.width,
                  static_cast<double>(rect.height) / screen.height);
}

// A text scale the screen has no room for: the window comes at the largest
// scale at which it fits the work area, larger than at 1 and laid out as at
// any scale. The setup editor is too wide at 2, the mail too tall at 3.
TEST_F(WindowsTest, ADialogTooLargeForTheScreenAtItsTextScaleComesAsLargeAsFits) {
  const std::pair<int, const char*> cases[] = {
      {DNC_TEMPLATE_SETUP_EDITOR, "2"},
      {DNC_TEMPLATE_MAIL, "3"},
  };
  const wxRect screen = wxDisplay().GetClientArea();
  for (const auto& [template_id, factor] : cases) {
    SCOPED_TRACE("template " + std::to_string(template_id) + " at " + factor);
    Watchdog watchdog("template " + std::to_string(template_id) + " at a large text scale");
    const ScaledLook look = LookAt(template_id, factor);
    ASSERT_TRUE(look.looked) << "no window on the screen";
    EXPECT_TRUE(Within(look.rect, screen))
        << look.rect.width << " by " << look.rect.height << " at " << look.rect.x << ","
        << look.rect.y;
    EXPECT_GT(look.point_size, 8);
    EXPECT_LT(look.point_size, 8 * std::atof(factor));
    EXPECT_GT(ShareOfScreen(look.rect), 0.8) << "smaller than it had room for";
  }
}

TEST_F(WindowsTest, AMessageBoxTooLargeForTheScreenAtItsTextScaleComesAsLargeAsFits) {
  Watchdog watchdog("a long message at four times the text");
  const UiScale scale("4");
  BoxLook look(wxID_OK);
  ui::MessageBox("The controller did not answer in time. Check that the cable is plugged in at "
                 "both ends and that the controller waits for a transfer, then try again.",
                 ui::MB_OK | ui::MB_ICONEXCLAMATION);
  ASSERT_EQ(look.seen.size(), 1u);
  const BoxSeen& box = look.seen.front();
  EXPECT_TRUE(Within(box.rect, wxDisplay().GetClientArea()))
      << box.rect.width << " by " << box.rect.height << " at " << box.rect.x << ","
      << box.rect.y;
  EXPECT_GT(box.point_size, 8);
  EXPECT_LT(box.point_size, 32);
  EXPECT_GT(ShareOfScreen(box.rect), 0.8) << "smaller than it had room for";
}

// The file request as it came out at a text scale: where it stood on the
// screen, as xdotool saw it, and the least size its content needed.
struct FileRequestLook {
  wxRect rect;
  int least_width = 0;
  int least_height = 0;
};

// The least size of the toolkit's own dialog, taken as it ends.
class LeastSizeAtEnd final : public wxModalDialogHook {
 public:
  explicit LeastSizeAtEnd(FileRequestLook& look) : look_(look) { Register(); }
  ~LeastSizeAtEnd() override { Unregister(); }
  int Enter(wxDialog* /*dialog*/) override { return wxID_NONE; }
  void Exit(wxDialog* dialog) override {
    int natural = 0;
    gtk_widget_get_preferred_width(dialog->GetHandle(), &look_.least_width, &natural);
    gtk_widget_get_preferred_height(dialog->GetHandle(), &look_.least_height, &natural);
  }

 private:
  FileRequestLook& look_;
};

FileRequestLook FileRequestAt(const char* factor) {
  const UiScale scale(factor);
  test_support::TempDir dir;
  FileRequestLook look;
  const LeastSizeAtEnd hook(look);
  const std::string geometry = dir.path() + "geometry";
  Script person(FocusWindow("Open") + " && sleep 1 && xdotool getwindowgeometry --shell \"$w\" > " +
                geometry + " && xdotool key Escape");
  std::string chosen;
  EXPECT_FALSE(ui::RequestFileOpen(dir.path(), "*.skd", chosen));
  EXPECT_EQ(person.Finish(), 0);
  std::FILE* file = std::fopen(geometry.c_str(), "r");
  if (file == nullptr) return look;
  char name[16];
  for (int value = 0; std::fscanf(file, " %15[A-Z]=%d", name, &value) == 2;) {
    const std::string key = name;
    if (key == "X") look.rect.x = value;
    if (key == "Y") look.rect.y = value;
    if (key == "WIDTH") look.rect.width = value;
    if (key == "HEIGHT") look.rect.height = value;
  }
  std::fclose(file);
  return look;
}

// The desktop's own open dialog takes the host's text scale too, and stays
// on the screen: at 1 as at 2, where it would not fit whole.
TEST_F(WindowsTest, TheFileRequestFollowsTheTextScaleAndStaysOnTheScreen) {
  Watchdog watchdog("the file request at three text scales");
  const wxRect screen = wxDisplay().GetClientArea();
  const FileRequestLook plain = FileRequestAt("1");
  const FileRequestLook large = FileRequestAt("1.5");
  const FileRequestLook largest = FileRequestAt("2");
  for (const FileRequestLook* look : {&plain, &large, &largest}) {
    EXPECT_FALSE(look->rect.IsEmpty()) << "no geometry of the open dialog";
    EXPECT_TRUE(Within(look->rect, screen))
        << look->rect.width << " by " << look->rect.height << " at " << look->rect.x << ","
        << look->rect.y;
  }
  EXPECT_GE(large.least_width * 10, plain.least_width * 12)
      << plain.least_width << " px at 1, " << large.least_width << " px at 1.5";
}

// What is written to standard error while the object lives.
class StandardErrorCaught {
 public:
  StandardErrorCaught() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StandardErrorCaught() {
    Restore();
    std::fclose(file_);
  }
  std::string Text() {
    Restore();
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

// A factor that is none (a decimal comma, a word, one out of range) is
// refused aloud, and the windows keep the plain text size.
TEST_F(WindowsTest, ATextScaleThatIsNoFactorIsRefusedWithAMessage) {
  for (const char* factor : {"1,5", "large", "5", "0.25"}) {
    SCOPED_TRACE(factor);
    Watchdog watchdog(std::string("the setup editor at TESSALY_UI_SCALE=") + factor);
    StandardErrorCaught caught;
    const ScaledLook look = LookAt(DNC_TEMPLATE_SETUP_EDITOR, factor);
    const std::string said = caught.Text();
    ASSERT_TRUE(look.looked) << "no setup editor on the screen";
    EXPECT_EQ(look.point_size, 8);
    EXPECT_NE(said.find(std::string("TESSALY_UI_SCALE=") + factor + " is not a factor from 0.5 to 4"),
              std::string::npos)
        << said;
  }
}

}  // namespace
}  // namespace tessaly
