// The library set up as a host sets it up for a run against the simulated
// controller: a working directory of its own, the configuration, and the
// in-memory line opened through fOpenComm. The line is closed with
// fCloseComm, and the working directory and the configuration are put back,
// before the simulator goes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "api/session.h"
#include "config/dnc_config.h"
#include "support/sim_line.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly::test {

class SimWorld {
 public:
  // What SetupConfig is given; names in format 1, no floppy drive, software
  // version 0.
  struct Config {
    std::string job_dir;
    std::string program_dir;
    std::string extension;
    int comm_type = 0;
  };

  explicit SimWorld(sim::Options options = {}) : sim_(std::move(options)) {
    EXPECT_EQ(DncSetWorkingDirectory(work_.path().c_str()), 1);
  }
  ~SimWorld() {
    fCloseComm();
    TheSession().WorkDir() = WorkingDirectory{};
    TheSession().Config() = CDncConfig{};
  }
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  static void ConfigureLibrary(const Config& config) {
    SetupConfig(config.job_dir.c_str(), config.program_dir.c_str(), config.extension.c_str(), 1,
                0, config.comm_type, 0);
  }
  // Opens the line with the settings of SimLine::Connect.
  static void Open() { EXPECT_EQ(fOpenComm("SIM", 7, 4, 0, 1), 1); }
  // Leaves the library with a working directory that is no longer there.
  void LoseWorkingDirectory() const {
    work_.MakeDirectory("missing");
    const std::string gone = work_.path() + "missing/";
    EXPECT_EQ(DncSetWorkingDirectory(gone.c_str()), 1);
    std::filesystem::remove(gone);
  }

  SimLine sim_;
  test_support::TempDir work_;
};

}  // namespace tessaly::test
