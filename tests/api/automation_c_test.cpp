// The automation interface as a host sees it: through the C functions only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_loop.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace {

using tessaly::ui::ControlKind;
using tessaly::ui::Dialog;
using tessaly::ui::DialogTemplate;
namespace style = tessaly::ui::style;

// Ids of the controls in kTemplate. The tests use 4242 as an id that no control has.
constexpr int kName = 1020;
constexpr int kUnit = 1041;
constexpr int kToggle = 1045;
constexpr int kPrograms = 1012;
constexpr int kShown = 1005;

// The ids 1 and 2 of the buttons are also what DoModal returns when they are clicked. The combo
// box gets its lines from the text, split at the newline, and the static text is given in small
// letters so that a test can see the style turn it into capitals.
const DialogTemplate kTemplate{
    901, "Edit Sample", {0, 0, 200, 100}, 0, "MS Sans Serif", 8,
    {
        {1, ControlKind::kPushButton, "&Save", {}, style::kDefaultButton},
        {2, ControlKind::kPushButton, "&Cancel", {}},
        {kName, ControlKind::kEdit, "", {}},
        {kUnit, ControlKind::kComboBox, "Inch\nMetric", {}, style::kDropDownList},
        {kToggle, ControlKind::kCheckBox, "Block Delete", {}},
        {kPrograms, ControlKind::kListBox, "", {}, style::kMultipleSelection | style::kNotify},
        {kShown, ControlKind::kStatic, "o0042", {}, style::kUppercase},
    }};

// A dialog with one control of each kind the tests operate. With run_inner_loop set it also runs a
// message loop of its own inside a timer handler, to show that a driver's clicks still arrive
// there.
class SampleDialog : public Dialog {
 public:
  SampleDialog() : Dialog(kTemplate) {
    // `name` is filled by the change notification alone, so a test that finds it set knows that
    // text put in by the driver notifies as typing does.
    OnNotify(kName, tessaly::ui::Notify::kChanged, [this] { name = GetDlgItemText(kName); });
  }
  std::string name;
  bool run_inner_loop = false;
  bool inner_loop_saw_cancel = false;

 protected:
  bool OnInitDialog() override {
    // The limit cuts the driver's "CUSTOMER42" to "CUSTOMER".
    LimitText(kName, 8);
    ListInsertString(kPrograms, -1, "O0001\tO0001\tDOOR\t   1200");
    ListInsertString(kPrograms, -1, "O0002\tO0002\tPANEL\t    360");
    ComboSetCurSel(kUnit, 0);
    if (run_inner_loop) SetTimer(3, 10);
    return true;
  }
  void OnTimer(unsigned id) override {
    // Stopped first, since the loop below dispatches messages while this handler is still running
    // and the same timer would enter it again.
    KillTimer(id);
    SetTimer(2, 10000);
    // Like a transfer: the loop dispatches one message per turn.
    while (IsOpen()) {
      // Waits only when no message was there to dispatch; otherwise IsOpen is asked again after
      // each one, and the loop ends right after the message that closes the dialog.
      if (!tessaly::ui::PumpOneMessage()) tessaly::ui::WaitForActivity();
    }
    inner_loop_saw_cancel = true;
  }
};

// What the handlers are told and how they answer. Its address goes through DncSetAutomation as the
// context, and each handler casts it back, so the type given there and the type cast to must
// agree.
struct Recorder {
  std::vector<std::string> texts;
  std::vector<unsigned> types;
  int answer = 6;
  std::vector<std::string> log;
  // The count starts at 1 with the first idle event, so -1 matches none and nothing is clicked.
  int idle_clicks_at = -1;  // idle event number at which Cancel is clicked
  int idles = 0;
};

int RecordBox(void* context, const char* text, unsigned type) {
  auto* recorder = static_cast<Recorder*>(context);
  recorder->texts.emplace_back(text);
  recorder->types.push_back(type);
  return recorder->answer;
}

std::string Read(int (*reader)(DncWindow*, int, char*, int), DncWindow* w, int id) {
  char buf[64];
  // A negative result means there is no such control; it is told apart from a control whose text
  // is empty.
  return reader(w, id, buf, sizeof buf) >= 0 ? std::string(buf) : std::string("<none>");
}

void OperateEditor(void* context, DncWindow* w, int event) {
  auto* recorder = static_cast<Recorder*>(context);
  // The script runs at the opening, event 0, and not again on later events, so the log holds one
  // pass.
  if (event != 0) return;
  char buf[64];
  recorder->log.push_back(std::to_string(DncWindowTemplate(w)));
  DncWindowTitle(w, buf, sizeof buf);
  recorder->log.emplace_back(buf);
  recorder->log.push_back(Read(DncItemText, w, kShown));  // shown in capitals
  recorder->log.push_back(Read(DncItemText, w, kUnit));
  recorder->log.push_back(std::to_string(DncItemCount(w, kPrograms)));
  DncItemLine(w, kPrograms, 1, buf, sizeof buf);
  recorder->log.emplace_back(buf);
  // Logs 8, the length after the cut, not the 10 characters given.
  recorder->log.push_back(std::to_string(DncSetItemText(w, kName, "CUSTOMER42")));
  recorder->log.push_back(std::to_string(DncSelectLine(w, kUnit, 1)));
  recorder->log.push_back(std::to_string(DncSelectLine(w, kPrograms, 1)));
  recorder->log.push_back(std::to_string(DncClick(w, kToggle)));
  recorder->log.push_back(std::to_string(DncClick(w, 4242)));
  recorder->log.push_back(std::to_string(DncItemText(w, 4242, buf, sizeof buf)));
  recorder->log.push_back(std::to_string(DncSelectLine(w, kPrograms, 9)));
  DncClick(w, DNC_IDOK);
}

void ClickCancelWhenIdle(void* context, DncWindow* w, int event) {
  auto* recorder = static_cast<Recorder*>(context);
  if (event != 1) return;
  // Compares for equality after counting, so Cancel is clicked once, at the chosen event.
  if (++recorder->idles == recorder->idle_clicks_at) DncClick(w, DNC_IDCANCEL);
}

class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override { tessaly::platform::InstallClock(&clock); }
  void TearDown() override {
    // Taken out before the fixture goes, because the context points to its recorder and the clock
    // installed is its member.
    DncSetAutomation(nullptr, nullptr, nullptr, nullptr);
    tessaly::platform::InstallClock(nullptr);
  }
  tessaly::platform::ManualClock clock;
  Recorder recorder;
};

TEST_F(AutomationTest, MessageBoxTextAndTypeReachTheHandlerAndItsAnswerComesBack) {
  recorder.answer = 1;
  DncSetAutomation(RecordBox, nullptr, nullptr, &recorder);
  EXPECT_EQ(VeldaFrom(), 1);
  recorder.answer = 2;
  EXPECT_EQ(VeldaFrom(), 2);
  EXPECT_EQ(recorder.texts,
            (std::vector<std::string>{"Require MS-DOS velda.pif file.", "Require MS-DOS velda.pif file."}));
  EXPECT_EQ(recorder.types, (std::vector<unsigned>{0, 0}));
}

TEST_F(AutomationTest, DialogControlsAreReadAndOperated) {
  DncSetAutomation(RecordBox, OperateEditor, nullptr, &recorder);
  SampleDialog dialog;
  EXPECT_EQ(dialog.DoModal(), 1);
  // The first six entries are what was read. Then come 8 for the cut name, 0 for each of the two
  // selections and the check box, and -1 for each of the three missing targets.
  EXPECT_EQ(recorder.log,
            (std::vector<std::string>{"901", "Edit Sample", "O0042", "Inch", "2",
                                      "O0002\tO0002\tPANEL\t    360", "8", "0", "0", "0", "-1",
                                      "-1", "-1"}));
  EXPECT_EQ(dialog.name, "CUSTOMER");
  // The controls keep their state after the dialog has closed, so the driver's input can be
  // checked here.
  EXPECT_EQ(dialog.ComboGetCurSel(kUnit), 1);
  EXPECT_TRUE(dialog.ListGetSel(kPrograms, 1));
  EXPECT_TRUE(dialog.IsDlgButtonChecked(kToggle));
}

TEST_F(AutomationTest, ClickQueuedWhileALoopRunsReachesTheDialogThroughPumpOneMessage) {
  recorder.idle_clicks_at = 5;
  DncSetAutomation(nullptr, ClickCancelWhenIdle, nullptr, &recorder);
  SampleDialog dialog;
  dialog.run_inner_loop = true;
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_TRUE(dialog.inner_loop_saw_cancel);
  // The fifth event brought the click and no sixth followed, so the click ended both the inner
  // loop and the dialog.
  EXPECT_EQ(recorder.idles, 5);
}

TEST_F(AutomationTest, AbsentDriverClosesADialogThatWaitsForInput) {
  DncSetAutomation(RecordBox, nullptr, nullptr, &recorder);
  SampleDialog dialog;
  // With no handler for dialogs nobody could ever click, so DoModal returns as if cancelled
  // instead of waiting for ever.
  EXPECT_EQ(dialog.DoModal(), 2);
}

TEST_F(AutomationTest, WithoutDriverMessageBoxesGoToStandardErrorWithTheSafeAnswer) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(VeldaFrom(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "TESSALYDNC: Require MS-DOS velda.pif file.\n");
}

TEST_F(AutomationTest, TextResultsAreCutToTheBuffer) {
  DncSetAutomation(nullptr,
                   [](void* context, DncWindow* w, int event) {
                     if (event != 0) return;
                     char small[4];
                     auto* log = &static_cast<Recorder*>(context)->log;
                     // Four bytes hold "Edi" and the terminating zero. The result is 3, the
                     // characters written, not the length of the whole title; a size of 0 gives 0.
                     log->push_back(std::to_string(DncWindowTitle(w, small, sizeof small)));
                     log->emplace_back(small);
                     log->push_back(std::to_string(DncWindowTitle(w, small, 0)));
                     DncClick(w, DNC_IDCANCEL);
                   },
                   nullptr, &recorder);
  SampleDialog dialog;
  dialog.DoModal();
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"3", "Edi", "0"}));
}

TEST_F(AutomationTest, ClosedDialogHandleIsRefused) {
  DncWindow* kept = nullptr;
  DncSetAutomation(nullptr,
                   [](void* context, DncWindow* w, int event) {
                     *static_cast<DncWindow**>(context) = w;
                     if (event == 0) DncClick(w, DNC_IDCANCEL);
                   },
                   nullptr, &kept);
  SampleDialog dialog;
  dialog.DoModal();
  ASSERT_NE(kept, nullptr);
  // `dialog` still exists here: it is the closing, not the destruction, that makes the handle
  // invalid.
  EXPECT_EQ(DncClick(kept, DNC_IDOK), -1);
  EXPECT_EQ(DncWindowTemplate(kept), -1);
  EXPECT_EQ(DncItemCode(kept, kShown), -1);
}

// A box that only informs asks no question, and no box is asked about
// outside the handler; a control whose text stands for nothing has no code,
// and one that is not there gives -1.
TEST_F(AutomationTest, ABoxOrAControlWithoutACodeSaysSo) {
  DncSetAutomation(
      [](void* context, const char*, unsigned) {
        // Asked inside the handler, while the box is up; the same call after VeldaFrom has
        // returned is checked below.
        static_cast<Recorder*>(context)->log.push_back(std::to_string(DncMessageBoxQuestion()));
        return 1;
      },
      [](void* context, DncWindow* w, int event) {
        if (event != 0) return;
        auto* log = &static_cast<Recorder*>(context)->log;
        log->push_back(std::to_string(DncItemCode(w, kShown)));
        log->push_back(std::to_string(DncItemCode(w, 4242)));
        DncClick(w, DNC_IDCANCEL);
      },
      nullptr, &recorder);
  EXPECT_EQ(VeldaFrom(), 1);
  EXPECT_EQ(DncMessageBoxQuestion(), DNC_QUESTION_NONE);
  SampleDialog dialog;
  dialog.DoModal();
  // In order: the box without a question, the static text without a code, and the control that is
  // not there.
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"0", "0", "-1"}));
}

}  // namespace
