// Every call of each kind to the files of a job schedule transfer fails in
// turn, the first, then the second, ... until a run meets no fault: each
// run must end cleanly, and a schedule that did not arrive whole must never
// pass in silence.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/script.h"
#include "platform/faulty_file_system.h"
#include "platform/local_time.h"
#include "support/sim_line.h"
#include "support/session_files.h"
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

// What a run without faults saves, and what it received into SCHEDULE.DAT.
struct Received {
  std::string record;
  std::string exchange_file;
};

Received ReceivedWithoutFaults() {
  World world;
  world.sim_.store.Write("schedule.dat", ScheduleText());
  ReceiveJobSchedule();
  return {world.jobs.Read("J0042.SKD"), world.work_.Read("SCHEDULE.DAT")};
}

TEST(ScheduleFaultSweep, EveryFailingFileCallWhileReceivingIsToldOrHarmless) {
  const Received received = ReceivedWithoutFaults();
  const std::string& record = received.record;
  ASSERT_EQ(record.size(), 1166u);
  test::SweepFileCalls(platform::kFileCalls, 5000, [&](platform::FileCall call, int nth) {
    World world;
    world.script.BoxesOptional();  // its message depends on where the fault strikes
    world.sim_.store.Write("schedule.dat", ScheduleText());
    bool fired = false;
    {
      test::SessionFiles files;
      files.faults.FailCall(call, nth);
      ReceiveJobSchedule();
      fired = !files.faults.FaultPending();
    }
    const bool whole = world.jobs.Exists("J0042.SKD") && world.jobs.Read("J0042.SKD") == record;
    // A SCHEDULE.DAT that cannot be opened again is not read, and nothing
    // is told; what arrived stays in it.
    const bool kept = call == platform::FileCall::kOpen && world.work_.Exists("SCHEDULE.DAT") &&
                      world.work_.Read("SCHEDULE.DAT") == received.exchange_file;
    if (!whole) {
      EXPECT_TRUE(!world.script.boxes.empty() || kept) << "call " << nth << " failed in silence";
      EXPECT_FALSE(world.jobs.Exists("J0042.SKD")) << nth;
    }
    EXPECT_EQ(TheSession().MachineFiles().ListMatching(world.jobs.path(), "*~*").size(), 0u) << nth;
    if (!fired) {
      EXPECT_TRUE(whole);
      EXPECT_TRUE(world.script.boxes.empty());
    }
    return fired;
  });
}

TEST(ScheduleFaultSweep, EveryFailingFileCallWhileSendingIsToldOrHarmless) {
  const std::string record = ReceivedWithoutFaults().record;
  std::string sent;
  {
    World world;
    world.jobs.Write("J0042.SKD", record);
    SendJobSchedule();
    sent = world.sim_.store.Read("schedules/J0042");
  }
  ASSERT_EQ(sent.substr(0, 35), "SNJ0042\nST54\nED04/09/97\nCD01/02/95%");
  test::SweepFileCalls(platform::kFileCalls, 5000, [&](platform::FileCall call, int nth) {
    World world;
    world.script.BoxesOptional();  // its message depends on where the fault strikes
    world.jobs.Write("J0042.SKD", record);
    bool fired = false;
    {
      test::SessionFiles files;
      files.faults.FailCall(call, nth);
      SendJobSchedule();
      fired = !files.faults.FaultPending();
    }
    const bool arrived = world.sim_.store.Exists("schedules/J0042");
    const bool whole = arrived && world.sim_.store.Read("schedules/J0042") == sent;
    if (!whole) {
      EXPECT_FALSE(world.script.boxes.empty()) << "call " << nth << " failed in silence";
      EXPECT_FALSE(arrived) << "call " << nth << " sent a cut schedule";
    }
    if (!fired) {
      EXPECT_TRUE(whole);
    }
    return fired;
  });
}

}  // namespace
}  // namespace tessaly
