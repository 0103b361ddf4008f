// Every call of each kind to the files of a mail and of a floppy copy fails
// in turn, the first, then the second, ... until a run meets no fault: each run must end
// cleanly, a failure must be told, and a floppy copy must leave its target
// either whole or as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/session.h"
#include "config/dnc_config.h"
#include "e2e/script.h"
#include "floppy/floppy_fixture.h"
#include "platform/faulty_file_system.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "support/session_files.h"
#include "support/sim_line.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "support/wire_bytes.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

using test::Bytes;

class MailFloppySweep : public ::testing::Test {
 protected:
  ~MailFloppySweep() override {
    platform::InstallFixedTime(std::nullopt);
    TheSession().Drives() = platform::DriveMap();
    TheSession().Config() = CDncConfig{};
  }
};

// One mail's world: a simulated controller and a host that writes the same
// mail every time.
struct MailWorld : test::SimWorld {
  MailWorld() {
    platform::InstallFixedTime(platform::LocalDateTime{{1997, 3, 11}, 16, 0, 0, 0});
    ConfigureLibrary({"", work_.path(), ""});
    Open();
    script.OnOpen(DNC_TEMPLATE_MAIL, [](DncWindow* w) {
      DncSetItemText(w, DNC_ID_MAIL_FROM, "OFFICE");
      DncSetItemText(w, DNC_ID_MAIL_TO, "MACHINE 7");
      DncSetItemText(w, DNC_ID_MAIL_SUBJECT, "NEXT JOB");
      std::string body;
      for (int i = 0; i < 40; ++i) body += "LINE " + std::to_string(i) + "\r\n";
      DncSetItemText(w, DNC_ID_MAIL_MESSAGE, body.c_str());
      DncClick(w, DNC_IDOK);
    });
  }

  test::Script script;
};

Bytes MailOnTheWireWithoutFaults() {
  MailWorld world;
  Mail();
  return world.sim_.FromPc();
}

TEST_F(MailFloppySweep, EveryFailingFileCallOfAMailIsToldOrHarmless) {
  const Bytes whole = MailOnTheWireWithoutFaults();
  test::SweepFileCalls(platform::kFileCalls, 2000, [&](platform::FileCall call, int nth) {
    MailWorld world;
    world.script.BoxesOptional();  // its message depends on where the fault strikes
    bool fired = false;
    {
      test::SessionFiles files;
      files.faults.FailCall(call, nth);
      Mail();
      fired = !files.faults.FaultPending();
    }
    const bool sent_whole = world.sim_.FromPc() == whole;
    if (!sent_whole) {
      EXPECT_FALSE(world.script.boxes.empty()) << "fault " << nth << " in silence";
    }
    if (!fired) {
      EXPECT_TRUE(sent_whole);
      EXPECT_TRUE(world.script.boxes.empty());
    }
    return fired;
  });
}

TEST_F(MailFloppySweep, EveryFailingWriteToTheLineOfAMailIsToldOrHarmless) {
  const Bytes whole = MailOnTheWireWithoutFaults();
  for (int nth = 1; nth < 100; ++nth) {
    MailWorld world;
    world.script.BoxesOptional();  // its message depends on where the fault strikes
    world.sim_.line->FailWriteFrom(platform::End::kPc, nth);
    Mail();
    const bool sent_whole = world.sim_.FromPc() == whole;
    if (!sent_whole) {
      EXPECT_FALSE(world.script.boxes.empty()) << "line write " << nth;
    }
    if (world.sim_.line->WriteFaultPending(platform::End::kPc)) {
      EXPECT_TRUE(sent_whole);
      EXPECT_TRUE(world.script.boxes.empty());
      return;
    }
  }
  FAIL() << "a run without a fault never came";
}

// A floppy drive and a part program directory, each holding former copies.
struct FloppyWorld {
  FloppyWorld() {
    platform::InstallClock(&clock);
    TheSession().Drives().SetDriveRoot('A', floppy.path());
    SetupConfig("", programs.path().c_str(), "NC", 1, 0, 0, 0);
  }
  ~FloppyWorld() { platform::InstallClock(nullptr); }

  test::TickingClock clock;
  test_support::TempDir floppy;
  test_support::TempDir programs;
  test::Script script;
};

constexpr char kFormer[] = "OLD\r\n";

// Each of `names` in `dir` must hold its whole copy or its former content,
// with no temporary file beside them; true when all are whole.
bool WholeOrAsBefore(const test_support::TempDir& dir, const std::vector<std::string>& names,
                     const std::string& whole, int nth) {
  bool all_whole = true;
  for (const std::string& name : names) {
    const std::string content = dir.Read(name);
    EXPECT_TRUE(content == whole || content == kFormer) << name << " after fault " << nth;
    all_whole = all_whole && content == whole;
  }
  EXPECT_EQ(TheSession().MachineFiles().ListMatching(dir.path(), "*").size(), names.size())
      << "fault " << nth;
  return all_whole;
}

// Runs `copy` in a fresh world with the nth call of each kind failing, until
// a run meets no fault.
void SweepFloppyCopy(const std::function<void(FloppyWorld&)>& prepare,
                     const std::function<void(FloppyWorld&)>& copy,
                     const std::function<bool(FloppyWorld&, int)>& whole) {
  test::SweepFileCalls(platform::kFileCalls, 2000, [&](platform::FileCall call, int nth) {
    FloppyWorld world;
    world.script.BoxesOptional();  // its message depends on where the fault strikes
    prepare(world);
    bool fired = false;
    {
      test::SessionFiles files;
      files.faults.FailCall(call, nth);
      copy(world);
      fired = !files.faults.FaultPending();
    }
    const bool all_whole = whole(world, nth);
    // A drive that cannot be listed shows no files, as a drive without a
    // disk does: nothing is copied, and nothing is told.
    if (!all_whole && call != platform::FileCall::kListMatching) {
      EXPECT_FALSE(world.script.boxes.empty()) << "fault " << nth << " in silence";
    }
    if (!fired) {
      EXPECT_TRUE(all_whole);
      EXPECT_TRUE(world.script.boxes.empty());
    }
    return fired;
  });
}

TEST_F(MailFloppySweep, EveryFailingFileCallOfACopyToFloppyIsToldOrHarmless) {
  const std::string text = test::ProgramText("O0042", 20);
  SweepFloppyCopy(
      [&](FloppyWorld& w) {
        w.programs.Write("O0042.NC", text);
        w.floppy.Write("O0042.NCP", kFormer);
      },
      [](FloppyWorld& w) { RenameToVeldaii((w.programs.path() + "O0042.NC").c_str(), "O0042", 0); },
      [&](FloppyWorld& w, int nth) {
        return WholeOrAsBefore(w.floppy, {"O0042.NCP"}, test::WithCrLf(text), nth);
      });
}

TEST_F(MailFloppySweep, EveryFailingFileCallOfACopyFromFloppyIsToldOrHarmless) {
  const std::string text = test::ProgramText("N", 20);
  SweepFloppyCopy(
      [&](FloppyWorld& w) {
        for (const char* name : {"O0001", "O0002"}) {
          w.floppy.Write(std::string(name) + ".NCP", text);
          w.programs.Write(std::string(name) + ".NC", kFormer);
        }
        w.script.OnOpen(DNC_TEMPLATE_FROM_FLOPPY, [](DncWindow* window) {
          DncSelectLine(window, DNC_ID_FLOPPY_FILES, 0);
          DncSelectLine(window, DNC_ID_FLOPPY_FILES, 1);
          DncClick(window, DNC_IDOK);
        });
      },
      [](FloppyWorld&) { RenameFromVeldaii(); },
      [&](FloppyWorld& w, int nth) {
        return WholeOrAsBefore(w.programs, {"O0001.NC", "O0002.NC"}, test::WithCrLf(text), nth);
      });
}

}  // namespace
}  // namespace tessaly
