// The simulator's command line, shared by cncsim and anything else that
// starts a simulated controller from text options.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/options.h"

namespace tessaly::sim {

struct CommandLine {
  std::string store;   // --store DIR
  std::string device;  // --device PATH; empty: a pseudo-terminal
  std::string log;     // --log FILE; empty: no log
  int baud = 9600;     // --baud, for --device
  bool help = false;   // --help
  Options options;
};

struct ParsedCommandLine {
  std::optional<CommandLine> command;  // nothing when the arguments are bad
  std::string error;                   // why, then
};

// `args` without the program name. Fault options apply to the exchange set
// by the last --exchange before them (every exchange when none).
ParsedCommandLine ParseCommandLine(std::span<const std::string> args);

// The usage text, ending in a line feed.
std::string_view UsageText();

}  // namespace tessaly::sim
