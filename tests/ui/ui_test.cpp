// The dialog framework: modal loops, input as window messages, timers on the
// manual clock, the absent-driver rule, message boxes and data checks.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ui/automation.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/validation.h"

namespace tessaly::ui {
namespace {

constexpr int kEdit = 100;
constexpr int kList = 101;
constexpr int kCombo = 102;
constexpr int kCheck = 103;

const DialogTemplate kTemplate{
    900, "Sample", {0, 0, 200, 100}, dialog_style::kCaption, "MS Sans Serif", 8,
    {
        {IDOK, ControlKind::kPushButton, "&OK", {10, 80, 50, 14}, style::kDefaultButton},
        {IDCANCEL, ControlKind::kPushButton, "&Cancel", {70, 80, 50, 14}},
        {kEdit, ControlKind::kEdit, "", {10, 10, 50, 12}},
        {kList, ControlKind::kListBox, "", {10, 30, 100, 40},
         style::kMultipleSelection | style::kNotify},
        {kCombo, ControlKind::kComboBox, "Light\nHeavy", {120, 10, 50, 30}, style::kDropDownList},
        {kCheck, ControlKind::kCheckBox, "Reposition", {120, 40, 50, 12}},
    }};

// A dialog that records what reached it.
class SampleDialog : public Dialog {
 public:
  // Each handler reads the control at the moment of the notification, so the vectors show what a
  // real handler would have seen, not the state after the dialog closed. The double-click handler
  // stores the caret line and its mark together for that reason. An empty std::function throws
  // when called, hence the test before on_change.
  SampleDialog() : Dialog(kTemplate) {
    OnNotify(kEdit, Notify::kChanged, [this] {
      changes.push_back(GetDlgItemText(kEdit));
      if (on_change) on_change();
    });
    OnNotify(kList, Notify::kSelChange, [this] { selections.push_back(ListGetCurSel(kList)); });
    OnNotify(kList, Notify::kDoubleClicked, [this] {
      double_clicks.push_back(ListGetCurSel(kList));
      double_click_marks.push_back(ListGetSel(kList, ListGetCurSel(kList)));
    });
    OnNotify(kCombo, Notify::kSelEndOk, [this] { combo_choice = ComboGetCurSel(kCombo); });
  }
  // Hooks a test may leave unset; the dialog calls one only after testing that it is set.
  std::function<void()> on_init;
  std::function<void()> on_change;
  std::function<void(unsigned)> on_timer;
  std::vector<std::string> changes;
  std::vector<int> selections;
  std::vector<int> double_clicks;        // the caret line at each
  std::vector<bool> double_click_marks;  // and whether it was marked then
  // Line numbers start at 0, so -1 means that no choice has reached the handler.
  int combo_choice = -1;
  int cancels = 0;

 protected:
  bool OnInitDialog() override {
    LimitText(kEdit, 4);
    for (const char* line : {"O0001", "O0002", "O0010"}) ListInsertString(kList, -1, line);
    if (on_init) on_init();
    return true;
  }
  void OnTimer(unsigned id) override {
    if (on_timer) on_timer(id);
  }
  // The count goes up before the base class acts, and the base call must stay: the tests that
  // expect DoModal to return IDCANCEL without calling EndDialog themselves rely on it.
  void OnCancel() override {
    ++cancels;
    Dialog::OnCancel();
  }
};

// A driver run by lambdas; records message boxes.
class ScriptedDriver : public AutomationDriver {
 public:
  std::function<void(Dialog&, int)> on_dialog;
  std::vector<std::pair<std::string, unsigned>> boxes;
  int answer = IDOK;
  int idle_events = 0;

  // The text arrives as a view, which need not outlive the call, so the record keeps a string of
  // its own. Every box gets the same answer until a test changes it.
  int OnMessageBox(std::string_view text, unsigned type, int /*question*/) override {
    boxes.emplace_back(std::string(text), type);
    return answer;
  }
  // Idle events are counted before the hook is tried, so the count also holds in tests that set no
  // hook. The event comes as an int, and each comparison casts the DialogEvent.
  void OnDialog(Dialog& dialog, int event) override {
    if (event == static_cast<int>(DialogEvent::kIdle)) ++idle_events;
    if (on_dialog) on_dialog(dialog, event);
  }
  bool OnFileOpen(std::string_view, std::string_view, std::string&) override { return false; }
};

class UiTest : public ::testing::Test {
 protected:
  // The clock stands at 1000 until something moves it, so a timer of 10 ms set at the start is due
  // at exactly 1010 and the tests can compare whole times.
  void SetUp() override {
    platform::InstallClock(&clock);
    InstallDriver(&driver);
  }
  // Both installed pointers lead to members of this fixture, which is destroyed after each test.
  // Without this they would dangle into the next one.
  void TearDown() override {
    InstallDriver(nullptr);
    platform::InstallClock(nullptr);
  }
  platform::ManualClock clock{1000};
  ScriptedDriver driver;
};

TEST_F(UiTest, InputReachesTheDialogAsMessagesInOrder) {
  SampleDialog dialog;
  driver.on_dialog = [&](Dialog& d, int event) {
    if (event != static_cast<int>(DialogEvent::kOpened)) return;
    // The return value is the number of characters accepted: 4 of the 6, because OnInitDialog has
    // set the limit before kOpened is sent.
    EXPECT_EQ(d.QueueSetText(kEdit, "123456"), 4);  // the input limit applies
    EXPECT_EQ(d.QueueSelectLine(kList, 2), 0);
    EXPECT_EQ(d.QueueSelectLine(kList, 0), 0);
    EXPECT_EQ(d.QueueSelectLine(kList, 2), 0);  // toggles line 2 off again
    EXPECT_EQ(d.QueueSelectLine(kCombo, 1), 0);
    EXPECT_EQ(d.QueueClick(kCheck), 0);
    EXPECT_EQ(d.QueueSelectLine(kList, 3), -1);
    EXPECT_EQ(d.QueueClick(555), -1);
    EXPECT_EQ(d.QueueClick(IDOK), 0);
    // Nothing has happened yet: the dialog sees the input through its loop.
    EXPECT_TRUE(static_cast<SampleDialog&>(d).changes.empty());
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // The text arrives as one change with all four characters, not as one change for each.
  EXPECT_EQ(dialog.changes, std::vector<std::string>{"1234"});
  EXPECT_EQ(dialog.selections, (std::vector<int>{2, 0, 2}));
  EXPECT_FALSE(dialog.ListGetSel(kList, 2));
  EXPECT_TRUE(dialog.ListGetSel(kList, 0));
  EXPECT_EQ(dialog.combo_choice, 1);
  EXPECT_EQ(dialog.GetDlgItemText(kCombo), "Heavy");
  EXPECT_TRUE(dialog.IsDlgButtonChecked(kCheck));
  EXPECT_FALSE(dialog.IsOpen());
}

// A double click on a line of a multiple-selection list is the click that
// marks it, then the notification: the line stays marked for its handler.
TEST_F(UiTest, ADoubleClickOnALineNotifiesAfterItsClickWithoutMarkingItAgain) {
  SampleDialog dialog;
  driver.on_dialog = [&](Dialog& d, int event) {
    if (event != static_cast<int>(DialogEvent::kOpened)) return;
    EXPECT_EQ(d.QueueSelectLine(kList, 1), 0);
    EXPECT_EQ(d.QueueDoubleClick(kList, 1), 0);
    EXPECT_EQ(d.QueueDoubleClick(kList, 3), -1);  // no such line
    EXPECT_EQ(d.QueueDoubleClick(kCombo, 0), -1);  // no list
    EXPECT_EQ(d.QueueClick(IDOK), 0);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.selections, std::vector<int>{1});
  EXPECT_EQ(dialog.double_clicks, std::vector<int>{1});
  EXPECT_EQ(dialog.double_click_marks, std::vector<bool>{true});
  EXPECT_TRUE(dialog.ListGetSel(kList, 1));
}

TEST_F(UiTest, DialogThatOnlyWaitsForInputClosesAsCancelledWhenTheDriverDoesNothing) {
  SampleDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.cancels, 1);
  // With no message queued and no timer running, the driver gets one idle event as its chance to
  // act; when that queues nothing, the loop cancels the dialog.
  EXPECT_EQ(driver.idle_events, 1);
}

TEST_F(UiTest, WithoutDriverADialogWaitingForInputClosesAsCancelled) {
  // Replaces the driver that SetUp installed; TearDown may set null again.
  InstallDriver(nullptr);
  SampleDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.cancels, 1);
}

TEST_F(UiTest, RunningTimerKeepsTheDialogOpenUntilItFires) {
  InstallDriver(nullptr);
  SampleDialog dialog;
  // A running timer gives the loop something to wait for, so it does not cancel the dialog for
  // want of a driver. The wait moves the manual clock from 1000 to 1010, where the timer fires.
  dialog.on_init = [&] { dialog.SetTimer(3, 10); };
  std::vector<platform::Millis> fired;
  dialog.on_timer = [&](unsigned id) {
    fired.push_back(clock.NowMs());
    dialog.KillTimer(id);
    dialog.EndDialog(7);
  };
  // The code given to EndDialog comes back unchanged, also when it is no button's id.
  EXPECT_EQ(dialog.DoModal(), 7);
  EXPECT_EQ(fired, std::vector<platform::Millis>{1010});
}

// A period of 0 would fire again at the same moment, for ever: time must
// move between two expiries.
TEST_F(UiTest, ATimerFiresAtMostOncePerMillisecond) {
  SampleDialog dialog;
  // The period of 0 acts as 1 ms: from 1000 the expiries fall at 1001, 1002 and 1003, and the
  // third one ends the dialog.
  dialog.on_init = [&] { dialog.SetTimer(1, 0); };
  std::vector<platform::Millis> fired;
  dialog.on_timer = [&](unsigned) {
    fired.push_back(clock.NowMs());
    if (fired.size() == 3) dialog.EndDialog(IDOK);
  };
  driver.on_dialog = [](Dialog&, int) {};
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(fired, (std::vector<platform::Millis>{1001, 1002, 1003}));
}

// A transfer-like loop inside a timer handler: a click queued on an idle
// event reaches the dialog through PumpOneMessage.
TEST_F(UiTest, ClickQueuedWhileAnInnerLoopRunsReachesTheDialog) {
  SampleDialog dialog;
  int turns = 0;
  dialog.on_init = [&] { dialog.SetTimer(3, 10); };
  // This handler runs inside DoModal's loop, which cannot go on until it returns, so only the pump
  // in here can deliver the click. Timer 3 fires at 1010 and timer 1 would be due at 61010. The
  // idle events in between move on in steps of 10 ms until one at 1050 or later queues the cancel.
  dialog.on_timer = [&](unsigned id) {
    dialog.KillTimer(id);
    dialog.SetTimer(1, 60000);  // a link time-out that must not end the loop
    // OnCancel changes the count from within PumpOneMessage. When that finds no message, the loop
    // must wait, as waiting is what moves the clock and brings the next idle event.
    while (dialog.cancels == 0) {
      ++turns;
      if (!PumpOneMessage()) WaitForActivity();
    }
    dialog.EndDialog(IDCANCEL);
  };
  driver.on_dialog = [&](Dialog& d, int event) {
    if (event == static_cast<int>(DialogEvent::kIdle) && clock.NowMs() >= 1050) {
      d.QueueClick(IDCANCEL);
    }
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.cancels, 1);
  EXPECT_GE(clock.NowMs(), 1050);
  EXPECT_LT(clock.NowMs(), 1070);  // idle events every 10 ms, not sooner
  EXPECT_LT(turns, 20);            // waits, never spins
}

TEST_F(UiTest, QueuedInputComesBeforeATimerDueAtTheSameTime) {
  SampleDialog dialog;
  std::vector<std::string> order;
  dialog.on_init = [&] { dialog.SetTimer(2, 10); };
  dialog.on_timer = [&](unsigned id) {
    order.push_back("timer");
    dialog.KillTimer(id);
    dialog.EndDialog(IDOK);
  };
  driver.on_dialog = [&](Dialog& d, int event) {
    if (event == static_cast<int>(DialogEvent::kOpened)) {
      // The clock goes from 1000 to 1010 before the text is queued, so both are ready when the
      // loop next looks. The timer's handler ends the dialog, so the input has to be handled first
      // to be seen.
      clock.Advance(10);  // the timer is due now, the input is queued now
      d.QueueSetText(kEdit, "1");
    }
  };
  dialog.on_change = [&] { order.push_back("input"); };
  dialog.DoModal();
  EXPECT_EQ(order, (std::vector<std::string>{"input", "timer"}));
}

TEST_F(UiTest, DialogLeftByAnExceptionIsNoLongerOpen) {
  SampleDialog dialog;
  dialog.on_init = [&] {
    // The timer is started before the throw to show that leaving DoModal by an exception also
    // drops timers, not only the entry in the list of open dialogs.
    dialog.SetTimer(1, 10);
    throw std::runtime_error("out of memory");
  };
  EXPECT_THROW(dialog.DoModal(), std::runtime_error);
  EXPECT_FALSE(IsLiveDialog(&dialog));
  EXPECT_TRUE(OpenDialogs().empty());
  EXPECT_FALSE(dialog.HasTimers());
}

TEST_F(UiTest, MessageBoxGoesThroughTheDriver) {
  driver.answer = IDYES;
  EXPECT_EQ(MessageBox("Overwrite?", MB_YESNO | MB_ICONQUESTION), IDYES);
  ASSERT_EQ(driver.boxes.size(), 1u);
  EXPECT_EQ(driver.boxes[0].first, "Overwrite?");
  EXPECT_EQ(driver.boxes[0].second, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(UiTest, WithoutDriverMessageBoxesGoToStandardErrorWithTheSafeAnswer) {
  InstallDriver(nullptr);
  struct Case {
    unsigned type;
    int answer;
  };
  // The answer is the one that commits to least: Cancel where the box has it, else No, else OK. An
  // icon flag alone leaves the button bits at MB_OK, so the last case answers IDOK.
  for (const Case& c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDCANCEL},
                        Case{MB_YESNO | MB_ICONQUESTION, IDNO},
                        Case{MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL},
                        Case{MB_ICONEXCLAMATION, IDOK}}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox("Can not Open File", c.type), c.answer) << c.type;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "TESSALYDNC: Can not Open File\n");
  }
}

TEST_F(UiTest, DataChecksShowTheStandardMessagesAndSelectTheField) {
  SampleDialog dialog;
  struct Case {
    std::string text;
    std::function<bool(Dialog&)> check;
    std::string message;
  };
  // Each text breaks just its own check: 75 lies above 59, and "abcdef" has 6 characters where 5
  // are allowed.
  const std::vector<Case> cases = {
      {"12x", [](Dialog& d) { long v; return CheckInteger(d, kEdit, v); },
       "Please enter an integer."},
      {"-3", [](Dialog& d) { unsigned long v; return CheckPositiveInteger(d, kEdit, v); },
       "Please enter a positive integer."},
      {"75", [](Dialog& d) { return CheckRange(d, kEdit, 75, 0, 59); },
       "Please enter an integer between 0 and 59."},
      {"abcdef", [](Dialog& d) { return CheckMaxChars(d, kEdit, "abcdef", 5); },
       "Please enter no more than 5 characters."},
  };
  // The checks run while the dialog is open, since focus and selection are part of what they
  // change. A failed ASSERT leaves only this lambda, before EndDialog; the idle driver then lets
  // the dialog close as cancelled.
  dialog.on_init = [&] {
    for (const Case& c : cases) {
      driver.boxes.clear();
      // The limit of 4 holds for typed input, not for text set by the program: "abcdef" goes in
      // whole, and the selection below ends at 6.
      dialog.SetDlgItemText(kEdit, c.text);
      // Puts the focus elsewhere first, so that finding it on the edit field afterwards can only
      // be the work of the check.
      dialog.GotoDlgCtrl(kList);
      EXPECT_FALSE(c.check(dialog)) << c.message;
      ASSERT_EQ(driver.boxes.size(), 1u);
      EXPECT_EQ(driver.boxes[0].first, c.message);
      EXPECT_EQ(dialog.GetFocusId(), kEdit);
      const Control* edit = dialog.Find(kEdit);
      EXPECT_EQ(edit->sel_start, 0);
      EXPECT_EQ(edit->sel_end, static_cast<int>(c.text.size()));
    }
    dialog.EndDialog(IDOK);
  };
  dialog.DoModal();
}

TEST(DialogIntegers, GetDlgItemIntReadsOnlyWholeNumbers) {
  SampleDialog dialog;
  struct Case {
    const char* text;
    bool is_signed;
    bool translated;
    long value;
  };
  dialog.on_init = [&] {
    // The bounds are those of 32 bits: 4294967295 is the largest unsigned value, and 2147483648 is
    // one more than the largest signed one. Leading blanks are accepted; a bare sign, trailing
    // letters and a minus sign in an unsigned read are not. A refused text reads as 0, so only the
    // flag tells it from a real zero.
    for (const Case& c : {Case{"42", true, true, 42}, Case{"  -1", true, true, -1},
                          Case{"", true, false, 0}, Case{"-", true, false, 0},
                          Case{"12a", true, false, 0}, Case{"-1", false, false, 0},
                          Case{"4294967295", false, true, 4294967295L},
                          Case{"2147483648", true, false, 0}}) {
      dialog.SetDlgItemText(kEdit, c.text);
      // Starts as the opposite of the expected flag, so a call that never writes it fails the
      // test.
      bool translated = !c.translated;
      EXPECT_EQ(dialog.GetDlgItemInt(kEdit, &translated, c.is_signed), c.value) << c.text;
      EXPECT_EQ(translated, c.translated) << c.text;
    }
    dialog.EndDialog(IDOK);
  };
  dialog.DoModal();
}

TEST(Placeholders, FillsOneAndTwo) {
  EXPECT_EQ(FillPlaceholders("between %1 and %2.", "0", "9999"), "between 0 and 9999.");
  EXPECT_EQ(FillPlaceholders("no more than %1 characters.", "31"), "no more than 31 characters.");
  // A percent sign without 1 or 2 after it is plain text and stays, even when an argument goes
  // unused.
  EXPECT_EQ(FillPlaceholders("100% %3", "x"), "100% %3");
}

}  // namespace
}  // namespace tessaly::ui
