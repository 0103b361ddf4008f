// Every call of each kind to the files of a transfer fails in turn, the
// first, then the second, ... until a run meets no fault: each run must end
// cleanly, a part program that did not arrive whole must never pass in
// silence, and no temporary file may stay behind.
#include <gtest/gtest.h>

#include <string>

#include "e2e/script.h"
#include "platform/faulty_file_system.h"
#include "setup/setup_data.h"
#include "support/sim_line.h"
#include "support/session_files.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {


// One transfer's world: a simulated controller, the PC's directories and a
// host that answers every dialog the same way.
struct World : test::SimWorld {
  World() {
    ConfigureLibrary({"", programs.path(), "NC"});
    Open();
    script.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
      DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
      DncClick(w, DNC_IDOK);
    });
  }

  test_support::TempDir programs;
  test::Script script;
};

std::string Program() {
  std::string program = "O0042 (BRACKET)\r\n";
  for (int i = 0; i < 80; ++i) program += "X" + std::to_string(i) + ".000 Y12.500\r\n";
  return program;
}

TEST(FaultSweep, EveryFailingFileCallWhileReceivingIsToldOrHarmless) {
  const std::string program = Program();
  test::SweepFileCalls(platform::kFileCalls, 500, [&](platform::FileCall call, int nth) {
    World world;
    world.script.BoxesOptional();  // its message depends on where the fault strikes
    world.sim_.store.Write("programs/O0042", program);
    world.sim_.store.Write("setup/S0042", "O0042\n3\n");
    bool fired = false;
    {
      test::SessionFiles files;
      files.faults.FailCall(call, nth);
      EXPECT_EQ(ReceiveProgramAndSetup(), 2) << nth;
      fired = !files.faults.FaultPending();
    }
    const bool whole = world.programs.Exists("O0042.NC") && world.programs.Read("O0042.NC") == program;
    if (!whole) {
      EXPECT_FALSE(world.script.boxes.empty()) << "call " << nth << " failed in silence";
      EXPECT_FALSE(world.programs.Exists("O0042.NC")) << "call " << nth << " left a cut program";
    }
    EXPECT_TRUE(TheSession().MachineFiles().ListMatching(world.programs.path(), "*~*").empty())
        << nth;
    if (!fired) {
      EXPECT_TRUE(whole);
      EXPECT_TRUE(world.script.boxes.empty());
    }
    return fired;
  });
}

// The program's setup files, with values unlike the defaults.
void MakeSetupFiles() {
  CSetupData setup(TheSession().Files(), TheSession().Config());
  setup.SetProgram("O0042");
  setup.Record().customer_name.Set("ACME");
  setup.Record().required_sheets = 12;
  setup.Save(CSetupData::kFromRecord);
}

// The setup text the controller gets when nothing fails.
std::string SetupTextSentWithoutFaults(const std::string& program) {
  World world;
  world.programs.Write("O0042.NC", program);
  MakeSetupFiles();
  SendProgramAndSetup("O0042");
  return world.sim_.store.Read("setup/S0042");
}

TEST(FaultSweep, EveryFailingFileCallWhileSendingIsToldOrHarmless) {
  const std::string program = Program();
  const std::string setup_text = SetupTextSentWithoutFaults(program);
  test::SweepFileCalls(platform::kFileCalls, 5000, [&](platform::FileCall call, int nth) {
    World world;
    world.script.BoxesOptional();  // its message depends on where the fault strikes
    world.programs.Write("O0042.NC", program);
    MakeSetupFiles();
    bool fired = false;
    {
      test::SessionFiles files;
      files.faults.FailCall(call, nth);
      EXPECT_EQ(SendProgramAndSetup("O0042"), 2) << nth;
      fired = !files.faults.FaultPending();
    }
    const bool whole = world.sim_.store.Exists("programs/O0042") &&
                       world.sim_.store.Read("programs/O0042") == program;
    if (!whole) {
      EXPECT_FALSE(world.script.boxes.empty()) << "call " << nth << " failed in silence";
    }
    // A setup file that cannot be opened is one that is not there: the
    // setup data then come from the other file, as they would.
    const bool setup_whole = world.sim_.store.Exists("setup/S0042") &&
                             world.sim_.store.Read("setup/S0042") == setup_text;
    if (whole && !setup_whole && world.sim_.store.Exists("setup/S0042") &&
        call != platform::FileCall::kOpen) {
      EXPECT_FALSE(world.script.boxes.empty())
          << "call " << nth << " cut the setup data in silence";
    }
    if (!fired) {
      EXPECT_TRUE(whole);
    }
    return fired;
  });
}

TEST(FaultSweep, EveryFailingWriteToTheLineIsToldOrHarmless) {
  const std::string program = Program();
  for (int nth = 1; nth < 100; ++nth) {
    World world;
    world.script.BoxesOptional();  // its message depends on where the fault strikes
    world.programs.Write("O0042.NC", program);
    world.sim_.line->FailWriteFrom(platform::End::kPc, nth);
    EXPECT_EQ(SendProgramAndSetup("O0042"), 2) << nth;
    const bool whole = world.sim_.store.Exists("programs/O0042") &&
                       world.sim_.store.Read("programs/O0042") == program;
    if (!whole) {
      EXPECT_FALSE(world.script.boxes.empty()) << "line write " << nth << " failed in silence";
    }
    if (world.sim_.line->WriteFaultPending(platform::End::kPc)) {
      EXPECT_TRUE(whole);
      EXPECT_TRUE(world.script.boxes.empty());
      return;
    }
  }
  FAIL() << "a run without a fault never came";
}

}  // namespace
}  // namespace tessaly
