// The events a driver chooses (DncSetIdleEvents) as a modal loop gives them,
// on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace {

using tessaly::platform::Millis;
using tessaly::ui::ControlKind;
using tessaly::ui::Dialog;
using tessaly::ui::DialogTemplate;

constexpr int kName = 1020;
constexpr int kEcho = 1021;

const DialogTemplate kTemplate{902, "Idle Sample", {0, 0, 200, 100}, 0, "MS Sans Serif", 8,
                               {
                                   {1, ControlKind::kPushButton, "&OK", {}},
                                   {2, ControlKind::kPushButton, "&Cancel", {}},
                                   {kName, ControlKind::kEdit, "", {}},
                                   {kEcho, ControlKind::kStatic, "", {}},
                               }};

// Shows what is typed; with `ticks`, counts them in kEcho every 10 ms for
// that many ticks and ends at 2 s.
class EchoDialog : public Dialog {
 public:
  EchoDialog() : Dialog(kTemplate) {
    OnNotify(kName, tessaly::ui::Notify::kChanged,
             [this] { SetDlgItemText(kEcho, GetDlgItemText(kName)); });
  }
  int ticks = 0;

 protected:
  bool OnInitDialog() override {
    if (ticks > 0) {
      SetTimer(1, 10);
      SetTimer(2, 2000);
    }
    return true;
  }
  void OnTimer(unsigned id) override {
    if (id == 2) {
      EndDialog(1);
      return;
    }
    SetDlgItemInt(kEcho, ++count_, false);
    if (count_ == ticks) KillTimer(1);
  }

 private:
  int count_ = 0;
};

// Each event as the driver saw it, and what it does on each.
struct Driver {
  struct Seen {
    int event;
    Millis at;
    std::string echo;
  };
  std::vector<Seen> seen;
  std::vector<int> on_open;  // actions at the opening: kName typed, or a click
  int click_on_event = -1;   // clicks OK on the first event of this kind
  int no_op_events = 0;      // answers this many events with input that changes nothing

  int Count(int event) const {
    int count = 0;
    for (const Seen& s : seen) count += s.event == event;
    return count;
  }
};

void Operate(void* context, DncWindow* w, int event) {
  auto* driver = static_cast<Driver*>(context);
  char echo[32];
  DncItemText(w, kEcho, echo, sizeof echo);
  driver->seen.push_back({event, tessaly::platform::TheClock().NowMs(), echo});
  if (event == DNC_DIALOG_OPENED) {
    for (int action : driver->on_open) {
      if (action == kName) DncSetItemText(w, kName, "A");
      else DncClick(w, action);
    }
  }
  if (driver->no_op_events > 0) {
    --driver->no_op_events;
    DncSetItemText(w, kName, "");
  }
  if (event == driver->click_on_event) {
    driver->click_on_event = -1;
    DncClick(w, DNC_IDOK);
  }
}

class IdleEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { tessaly::platform::InstallClock(&clock); }
  void TearDown() override {
    DncSetAutomation(nullptr, nullptr, nullptr, nullptr);
    tessaly::platform::InstallClock(nullptr);
  }
  int Run(EchoDialog& dialog) {
    DncSetAutomation(nullptr, Operate, nullptr, &driver);
    return dialog.DoModal();
  }
  tessaly::platform::ManualClock clock;
  Driver driver;
};

TEST_F(IdleEventsTest, RefusesIntervalsBelowTheirRange) {
  EXPECT_EQ(DncSetIdleEvents(-1, 0), 0);
  EXPECT_EQ(DncSetIdleEvents(0, -2), 0);
  EXPECT_EQ(DncSetIdleEvents(5, DNC_NO_CHANGE_EVENTS), 1);
}

// A dialog that waits for input only, with no idle events: it ends as
// cancelled once the driver was told and did nothing.
struct WaitCase {
  const char* name;
  std::vector<int> on_open;
  int click_on_event;
  int result;
  int idle_events;
};

class WaitForInputTest : public IdleEventsTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitForInputTest, EndsAsCancelledOnceTheDriverWasToldAndDidNothing) {
  const WaitCase& c = GetParam();
  ASSERT_EQ(DncSetIdleEvents(0, DNC_NO_CHANGE_EVENTS), 1);
  driver.on_open = c.on_open;
  driver.click_on_event = c.click_on_event;
  EchoDialog dialog;
  EXPECT_EQ(Run(dialog), c.result);
  EXPECT_EQ(driver.Count(DNC_DIALOG_IDLE), c.idle_events);
  EXPECT_EQ(driver.Count(DNC_DIALOG_CHANGED), 0);
  EXPECT_EQ(clock.NowMs(), 0);  // nothing waited for time
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitForInputTest,
    ::testing::Values(WaitCase{"TellsAtTheOpeningOnly", {}, -1, 2, 0},
                      WaitCase{"OneIdleEventAfterTheDriversInput", {kName}, -1, 2, 1},
                      WaitCase{"DriverActsOnThatIdleEvent", {kName}, DNC_DIALOG_IDLE, 1, 1},
                      WaitCase{"DriverEndsItAtTheOpening", {1}, -1, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without idle events, a driver that answers each nudge with input that
// changes nothing is nudged at most every 10 ms, not at once again and again.
TEST_F(IdleEventsTest, ADriverThatAnswersEachNudgeWithNothingIsNudgedEvery10Ms) {
  ASSERT_EQ(DncSetIdleEvents(0, DNC_NO_CHANGE_EVENTS), 1);
  driver.no_op_events = 5;
  EchoDialog dialog;
  EXPECT_EQ(Run(dialog), 2);
  std::vector<Millis> times;
  for (const Driver::Seen& s : driver.seen) times.push_back(s.at);
  EXPECT_EQ(times, (std::vector<Millis>{0, 0, 10, 20, 30, 40}));
  EXPECT_EQ(driver.Count(DNC_DIALOG_CHANGED), 0);
}

// Asks a question while it opens, after showing something.
class AskingDialog : public EchoDialog {
 protected:
  bool OnInitDialog() override {
    SetDlgItemText(kEcho, "asked");
    tessaly::ui::MessageBox("Go on?", 4);
    return true;
  }
};

int NoteBox(void* context, const char*, unsigned) {
  static_cast<Driver*>(context)->seen.push_back({-1, 0, ""});
  return 6;
}

// What a dialog shows before its opening comes with the opening: the driver
// is not woken for a dialog it has not been told of, a question it asks
// while it opens included.
TEST_F(IdleEventsTest, ADialogThatAsksWhileItOpensIsToldOfAtItsOpeningOnly) {
  ASSERT_EQ(DncSetIdleEvents(0, 0), 1);
  driver.click_on_event = DNC_DIALOG_OPENED;
  AskingDialog dialog;
  DncSetAutomation(NoteBox, Operate, nullptr, &driver);
  EXPECT_EQ(dialog.DoModal(), 1);
  std::vector<int> events;
  for (const Driver::Seen& s : driver.seen) events.push_back(s.event);
  EXPECT_EQ(events, (std::vector<int>{-1, DNC_DIALOG_OPENED}));
  EXPECT_EQ(driver.seen.back().echo, "asked");
}

TEST_F(IdleEventsTest, ChangeCausedByTheDriversInputWakesItWithAChangeEvent) {
  ASSERT_EQ(DncSetIdleEvents(0, 0), 1);
  driver.on_open = {kName};
  driver.click_on_event = DNC_DIALOG_CHANGED;
  EchoDialog dialog;
  EXPECT_EQ(Run(dialog), 1);
  ASSERT_EQ(driver.seen.size(), 2u);
  EXPECT_EQ(driver.seen[1].event, DNC_DIALOG_CHANGED);
  EXPECT_EQ(driver.seen[1].echo, "A");
}

TEST_F(IdleEventsTest, ChangeEventsComeAtMostAsOftenAsAskedAndTheLastOneIsNotLost) {
  ASSERT_EQ(DncSetIdleEvents(0, 100), 1);
  EchoDialog dialog;
  dialog.ticks = 50;  // a change every 10 ms until 500 ms
  EXPECT_EQ(Run(dialog), 1);
  std::vector<Millis> times;
  for (const Driver::Seen& s : driver.seen) times.push_back(s.at);
  EXPECT_EQ(times, (std::vector<Millis>{0, 10, 110, 210, 310, 410, 510}));
  EXPECT_EQ(driver.seen.back().echo, "50");
  EXPECT_EQ(driver.Count(DNC_DIALOG_IDLE), 0);
}

TEST_F(IdleEventsTest, RemovingTheDriverRestoresIdleEventsEvery10Ms) {
  ASSERT_EQ(DncSetIdleEvents(0, 0), 1);
  DncSetAutomation(nullptr, nullptr, nullptr, nullptr);
  EchoDialog dialog;
  dialog.ticks = 1;
  EXPECT_EQ(Run(dialog), 1);
  EXPECT_EQ(driver.Count(DNC_DIALOG_CHANGED), 0);
  EXPECT_EQ(driver.Count(DNC_DIALOG_IDLE), 200);  // 0, 10, ... 1990 ms
}

}  // namespace
