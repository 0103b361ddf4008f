/*
 * Runs a simulated controller on the master end of a pseudo-terminal, in a thread that lasts from
 * construction until the destructor ends it.
 */
#include "simulated_line.h"

#include "platform/pseudo_terminal.h"
#include "sim/drivers.h"

namespace tessaly::host {

std::unique_ptr<SimulatedLine> SimulatedLine::Start(const std::string& store, sim::Options options,
                                                    platform::Millis reaction_ms) {
  platform::PseudoTerminal pty = platform::OpenPseudoTerminal();
  if (!pty.master) return nullptr;
  options.keep_log = false;  // nobody reads it, and it would grow with every byte
  return std::unique_ptr<SimulatedLine>(new SimulatedLine(
      std::move(pty.master), pty.slave_path, store, std::move(options), reaction_ms));
}

// Members are initialised in the order the class declares them. thread_ must stay last there,
// since Serve uses controller_ and stop_ at once.
SimulatedLine::SimulatedLine(std::unique_ptr<platform::SerialPort> master, std::string port_path,
                             const std::string& store, sim::Options options,
                             platform::Millis reaction_ms)
    : master_(std::move(master)),
      port_path_(std::move(port_path)),
      controller_(*master_, std::move(options), store),
      thread_([this, reaction_ms] { Serve(reaction_ms); }) {}

SimulatedLine::~SimulatedLine() {
  // Set before the join, which would otherwise wait for a loop that was never told to end.
  stop_ = true;
  thread_.join();
}

void SimulatedLine::Serve(platform::Millis reaction_ms) {
  sim::RunLoop(controller_, stop_, reaction_ms);
}

}  // namespace tessaly::host
