// A simulated controller on an in-memory line, with the manual clock
// installed: the library's port opener hands out the line's PC end, so
// fOpenComm (or Connect, on a port of the test's own) connects the library
// to the simulator. A test that opened the line with fOpenComm closes it
// with fCloseComm before the simulator goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/comm_port.h"
#include "platform/clock.h"
#include "platform/memory_line.h"
#include "sim/controller.h"
#include "sim/drivers.h"
#include "support/temp_dir.h"

namespace tessaly::test {

// Simulator options that commit one fault.
inline sim::Options WithFault(sim::Fault fault) {
  sim::Options options;
  options.faults = {fault};
  return options;
}

class SimLine {
 public:
  explicit SimLine(sim::Options options = {}) {
    platform::InstallClock(&clock);
    far_ = line->OpenEnd(platform::End::kFar);
    controller = std::make_unique<sim::Controller>(*far_, std::move(options), store.path());
    driver_ = std::make_unique<sim::ManualClockDriver>(clock, *line, *controller);
    platform::InstallPortOpener(
        [line = line](const std::string&) { return line->OpenEnd(platform::End::kPc); });
  }
  ~SimLine() {
    port.CloseComm();
    platform::InstallPortOpener({});
    driver_.reset();
    controller.reset();
    platform::InstallClock(nullptr);
  }
  SimLine(const SimLine&) = delete;
  SimLine& operator=(const SimLine&) = delete;

  // Opens `port` on the line (9600 baud, 8 bits, no parity).
  void Connect() { port.OpenComm("SIM", 7, 4, 0, 1); }
  SerialLine& Line() { return port.Line(); }

  std::vector<std::uint8_t> FromPc() const { return line->BytesFrom(platform::End::kPc); }
  std::vector<std::uint8_t> FromController() const {
    return line->BytesFrom(platform::End::kFar);
  }

  platform::ManualClock clock{0};
  std::shared_ptr<platform::MemoryLine> line = platform::MemoryLine::Create();
  test_support::TempDir store;
  std::unique_ptr<sim::Controller> controller;
  LineTrace trace;
  ShownErrorReports reports;
  CommPort port{trace, reports};

 private:
  std::unique_ptr<platform::SerialPort> far_;
  std::unique_ptr<sim::ManualClockDriver> driver_;
};

}  // namespace tessaly::test
