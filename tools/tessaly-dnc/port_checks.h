// The checks that make a serial port fail on Linux, each with what to do
// about it: used by `tessaly-dnc doctor` and to say why a port did not open.
#pragma once

#include <string>
#include <vector>

#include "platform/port_survey.h"

namespace tessaly::host {

struct Finding {
  enum class Level { kOk, kNote, kProblem };
  Level level = Level::kOk;
  std::string text;
  std::string advice;  // what to do, for notes and problems
  bool operator==(const Finding&) const = default;
};

// The checks that need no open: the device (`name` with its links followed),
// its permissions, its holders and lock file, ModemManager, an FTDI
// adapter's latency timer.
std::vector<Finding> CheckPort(const platform::SystemTree& tree, const std::string& name,
                               const platform::Identity& who);

// Why the port `port` (a name as fOpenComm takes it) cannot be used, one
// line each with its advice; empty when the checks find nothing. For a
// network name, what to check on the device server.
std::vector<std::string> PortProblems(const std::string& port);

// "process 1234 (minicom)".
std::string HolderText(const platform::Holder& holder);

}  // namespace tessaly::host
