// The simulated controller on one end of a pseudo-terminal pair, served in
// a thread of its own; the library opens the other end as its port.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/serial_port.h"
#include "sim/controller.h"
#include "sim/options.h"

namespace tessaly::host {

class SimulatedLine {
 public:
  // Nothing when no pseudo-terminal could be made. With a `reaction_ms`
  // above 0 the controller takes that long to look at what arrived, as a
  // busy controller does, so that a transfer's blocks can be watched.
  static std::unique_ptr<SimulatedLine> Start(const std::string& store, sim::Options options,
                                              platform::Millis reaction_ms);
  // Stops the controller and waits for its thread.
  ~SimulatedLine();
  SimulatedLine(const SimulatedLine&) = delete;
  SimulatedLine& operator=(const SimulatedLine&) = delete;

  // The path the library opens, e.g. /dev/pts/3.
  const std::string& PortPath() const { return port_path_; }

 private:
  SimulatedLine(std::unique_ptr<platform::SerialPort> master, std::string port_path,
                const std::string& store, sim::Options options, platform::Millis reaction_ms);
  void Serve(platform::Millis reaction_ms);

  std::unique_ptr<platform::SerialPort> master_;
  std::string port_path_;
  sim::Controller controller_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tessaly::host
