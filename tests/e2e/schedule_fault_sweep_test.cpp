// Every file operation of a job schedule transfer fails in turn, the first,
// then the second, ... until a run meets no fault: each run must end
// cleanly, and a schedule that did not arrive whole must never pass in
// silence.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/script.h"
#include "platform/dos_file.h"
#include "platform/local_time.h"
#include "support/sim_line.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {


// One transfer's world: a simulated controller, the PC's directories and a
// host that chooses J0042 and saves what the editor shows.
struct World : test::SimWorld {
  World() {
    platform::InstallFixedDate(platform::LocalDate{1997, 4, 9});
    ConfigureLibrary({jobs.path(), "", ""});
    Open();
    script.OnOpen(DNC_TEMPLATE_JOB_FILE, [](DncWindow* w) {
      DncSetItemText(w, DNC_ID_JOB_FILE_NUMBER, "42");
      DncClick(w, DNC_IDOK);
    });
    script.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, [](DncWindow* w) { DncClick(w, DNC_IDOK); });
  }
  ~World() { platform::InstallFixedDate(std::nullopt); }

  test_support::TempDir jobs;
  test::Script script;
};

std::string ScheduleText() {
  std::string text = "SNJ0042\nST0\nED01/02/95\nCD01/02/95%";
  for (int job = 1; job <= 18; ++job) {
    text += "JN" + std::to_string(job) + "\nPNO00" + std::to_string(10 + job) +
            "\nJP1\nSR5\nSD2\nSF1\nTE60\nTA30\nJS2%";
  }
  return text;
}

// The record a run without faults saves.
std::string ReceivedWithoutFaults() {
  World world;
  world.sim_.store.Write("schedule.dat", ScheduleText());
  ReceiveJobSchedule();
  return world.jobs.Read("J0042.SKD");
}

class ScheduleFaultSweep : public ::testing::Test {
 protected:
  ~ScheduleFaultSweep() override {
    platform::InjectFileReadFault(0);
    platform::InjectFileWriteFault(0);
  }
};

// Reads include the simulator's of its own schedule: when that fails, the
// controller answers without a block, which is told as well.
TEST_F(ScheduleFaultSweep, EveryFailingFileOperationWhileReceivingIsToldOrHarmless) {
  const std::string record = ReceivedWithoutFaults();
  ASSERT_EQ(record.size(), 1166u);
  for (const auto inject : {&platform::InjectFileWriteFault, &platform::InjectFileReadFault}) {
    for (int nth = 1;; ++nth) {
      ASSERT_LT(nth, 5000) << "a run without a fault never came";
      World world;
      world.script.BoxesOptional();  // its message depends on where the fault strikes
      world.sim_.store.Write("schedule.dat", ScheduleText());
      inject(nth);
      ReceiveJobSchedule();
      const bool fired = !platform::FileFaultPending();
      inject(0);
      const bool whole = world.jobs.Exists("J0042.SKD") && world.jobs.Read("J0042.SKD") == record;
      if (!whole) {
        EXPECT_FALSE(world.script.boxes.empty()) << "operation " << nth << " failed in silence";
        EXPECT_FALSE(world.jobs.Exists("J0042.SKD")) << nth;
      }
      if (!fired) {
        EXPECT_TRUE(whole);
        EXPECT_TRUE(world.script.boxes.empty());
        break;
      }
    }
  }
}

// The simulator keeps what it receives in files of its own, so only reads
// are the library's here.
TEST_F(ScheduleFaultSweep, EveryFailingReadWhileSendingIsToldOrHarmless) {
  const std::string record = ReceivedWithoutFaults();
  std::string sent;
  {
    World world;
    world.jobs.Write("J0042.SKD", record);
    SendJobSchedule();
    sent = world.sim_.store.Read("schedules/J0042");
  }
  ASSERT_EQ(sent.substr(0, 35), "SNJ0042\nST54\nED04/09/97\nCD01/02/95%");
  for (int nth = 1;; ++nth) {
    ASSERT_LT(nth, 5000) << "a run without a fault never came";
    {
      World world;
      world.script.BoxesOptional();  // its message depends on where the fault strikes
      world.jobs.Write("J0042.SKD", record);
      platform::InjectFileReadFault(nth);
      SendJobSchedule();
      const bool fired = !platform::FileFaultPending();
      platform::InjectFileReadFault(0);
      const bool arrived = world.sim_.store.Exists("schedules/J0042");
      const bool whole = arrived && world.sim_.store.Read("schedules/J0042") == sent;
      if (!whole) {
        EXPECT_FALSE(world.script.boxes.empty()) << "operation " << nth << " failed in silence";
        EXPECT_FALSE(arrived) << "operation " << nth << " sent a cut schedule";
      }
      if (!fired) {
        EXPECT_TRUE(whole);
        return;
      }
    }
  }
}

}  // namespace
}  // namespace tessaly
