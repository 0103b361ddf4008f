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

// Who would open the port: the one running the checks, or another user (a
// service's); and what makes a group they were given count for them.
struct Opener {
  platform::Identity identity;
  std::string after_joining = "log out and in again";
};

// The checks that need no open: the device (`name` with its links followed),
// whether `opener` may read and write it, its holders (as far as `who` may
// see them) and lock file, ModemManager, an FTDI adapter's latency timer.
std::vector<Finding> CheckPort(const platform::SystemTree& tree, const std::string& name,
                               const platform::Identity& who, const Opener& opener);
// The same for `who` opening it.
std::vector<Finding> CheckPort(const platform::SystemTree& tree, const std::string& name,
                               const platform::Identity& who);

// Why the port `port` (a name as fOpenComm takes it) cannot be used, one
// line each with its advice; empty when the checks find nothing. For a
// network name, what to check on the device server.
std::vector<std::string> PortProblems(const std::string& port);

// "process 1234 (minicom)".
std::string HolderText(const platform::Holder& holder);

}  // namespace tessaly::host
