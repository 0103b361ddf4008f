// cncsim: a simulated CNC controller on a serial device or a pseudo-terminal,
// with a program store and fault injection. Serves until SIGINT or SIGTERM.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/pseudo_terminal.h"
#include "platform/serial_port.h"
#include "sim/command_line.h"
#include "stop_signal.h"
#include "sim/controller.h"
#include "sim/drivers.h"

namespace {

using namespace tessaly;

// Gives back 1 so that main can report and leave in one statement; a bad command line leaves with
// 2 instead.
int Fail(const std::string& message) {
  std::fprintf(stderr, "cncsim: %s\n", message.c_str());
  return 1;
}

// The port to serve and the path the PC opens; no port when it cannot be had.
std::unique_ptr<platform::SerialPort> OpenLine(const sim::CommandLine& command, std::string& path) {
  if (command.device.empty()) {
    platform::PseudoTerminal pty = platform::OpenPseudoTerminal();
    path = pty.slave_path;
    // The path is copied out first, then the master end is given away. The explicit move is needed
    // because a member of a local object is not moved by itself on return. The baud of the command
    // plays no part on this branch.
    return std::move(pty.master);
  }
  path = command.device;
  platform::OpenedPort port = platform::OpenSerialPort(command.device);
  if (!port) return nullptr;
  platform::LineSettings settings;  // 8N1
  settings.baud = command.baud;
  // A device that opens but refuses its settings counts as not opened: the port is dropped here
  // and main reports "cannot open".
  if (!port.value()->ApplySettings(settings)) return nullptr;
  return std::move(port).value();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const sim::ParsedCommandLine parsed = sim::ParseCommandLine(args);
  if (!parsed.command) {
    // The usage text is printed by its length, so it need not end in a null character.
    std::fprintf(stderr, "cncsim: %s\n%.*s", parsed.error.c_str(),
                 static_cast<int>(sim::UsageText().size()), sim::UsageText().data());
    return 2;
  }
  // A copy, since the parsed result is const and keep_log is changed below.
  sim::CommandLine command = *parsed.command;
  if (command.help) {
    std::fwrite(sim::UsageText().data(), 1, sim::UsageText().size(), stdout);
    return 0;
  }
  const platform::DriveMap drives;
  platform::RealFileSystem files(drives);
  if (!files.MakeDirectories(command.store)) {
    return Fail("cannot create the store " + command.store);
  }
  // Opened only to see that it can be read, and closed again at once; an unreadable schedule ends
  // the run before any port is opened.
  if (command.options.schedule_file &&
      files.Open(*command.options.schedule_file, "rb") == nullptr) {
    return Fail("cannot read the schedule " + *command.options.schedule_file);
  }
  // Declared before the controller, whose observer refers to it, and so destroyed after it.
  std::unique_ptr<platform::DosFile> log;
  if (!command.log.empty()) {
    log = files.Open(command.log, "wb");
    if (log == nullptr) return Fail("cannot create the log " + command.log);
  }
  std::string path;
  std::unique_ptr<platform::SerialPort> port = OpenLine(command, path);
  if (port == nullptr) {
    return Fail(command.device.empty() ? "cannot create a pseudo-terminal"
                                       : "cannot open " + command.device);
  }

  command.options.keep_log = false;  // the log file takes the bytes instead
  sim::Controller controller(*port, command.options, command.store);
  // Log times count from here: with a start of 5000, a byte stamped 5120 is logged at 120.
  const platform::Millis start = platform::TheClock().NowMs();
  if (log != nullptr) {
    controller.ObserveBytes([&log, start](const sim::LoggedByte& byte) {
      sim::LoggedByte since_start = byte;
      since_start.at -= start;
      log->Write(sim::FormatLogLine(since_start) + '\n');
    });
  }

  // Signals are caught before the path is announced, so whoever reads that line may stop the
  // program right away. The flush matters when stdout is a pipe, where the line would otherwise
  // stay in the buffer while RunLoop runs.
  host::CatchStopSignals();
  std::printf("cncsim: listening on %s\n", path.c_str());
  std::fflush(stdout);
  sim::RunLoop(controller, host::StopRequested());
  return 0;
}
