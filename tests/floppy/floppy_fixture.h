// Two floppy drives and a part program directory in temporary directories,
// placed through the drive map, on a clock that ticks a millisecond each
// time it is read, so that a host's idle events come while a copy runs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/session.h"
#include "config/dnc_config.h"
#include "e2e/script.h"
#include "platform/clock.h"
#include "support/session_files.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly::test {

class TickingClock final : public platform::Clock {
 public:
  platform::Millis NowMs() override {
    inner_.Advance(1);
    return inner_.NowMs();
  }
  void SleepMs(platform::Millis ms) override { inner_.SleepMs(ms); }
  void WaitUntil(std::span<platform::Waitable* const> sources, platform::Millis deadline) override {
    inner_.WaitUntil(sources, deadline);
  }

 private:
  platform::ManualClock inner_{0};
};

class FloppyTest : public ::testing::Test {
 protected:
  FloppyTest() {
    platform::InstallClock(&clock);
    TheSession().Drives().SetDriveRoot('A', drive_a.path());
    TheSession().Drives().SetDriveRoot('B', drive_b.path());
    Configure(0);
  }
  ~FloppyTest() override {
    TheSession().Config() = CDncConfig{};
    TheSession().Drives() = platform::DriveMap();
    platform::InstallClock(nullptr);
  }

  void Configure(int floppy_drive) {
    SetupConfig("", programs.path().c_str(), "NC", 1, floppy_drive, 0, 0);
  }

  // Every file in `dir`, so that a leftover temporary file shows.
  static std::vector<std::string> FilesOf(const test_support::TempDir& dir) {
    std::vector<std::string> names = TheSession().MachineFiles().ListMatching(dir.path(), "*");
    std::sort(names.begin(), names.end());
    return names;
  }

  // True while a copy into `dir` is being written beside its target.
  static bool CopyUnderWay(const test_support::TempDir& dir) {
    return !TheSession().MachineFiles().ListMatching(dir.path(), "*~*").empty();
  }

  TickingClock clock;
  test::SessionFiles session_files;
  platform::FaultyFileSystem& files = session_files.faults;
  test_support::TempDir drive_a;
  test_support::TempDir drive_b;
  test_support::TempDir programs;
  Script script;
};

// A program of `lines` lines with line-feed ends, tagged so that copies of
// different programs differ.
inline std::string ProgramText(const std::string& tag, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += tag + " N" + std::to_string(i) + " X1.000\n";
  return text;
}

inline std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

}  // namespace tessaly::test
