// The library's exports that the host runs by name, with their arguments.
// (GetCurrentWorkingDirectory, SetupConfig, fOpenComm and fCloseComm are the
// host's own calls around them.)
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::host {

struct ExportCommand {
  std::string_view name;
  std::string_view arguments;  // their names for the usage text, e.g. "PROGRAM"
  int argument_count;
  int integer_argument;  // index of the argument that must be a number, or -1
  bool needs_line;       // talks to the controller: needs --port or --simulate
  // Calls the export; its result, or nothing for an export without one.
  std::optional<int> (*call)(const std::vector<std::string>& arguments);
};

std::span<const ExportCommand> ExportCommands();
const ExportCommand* FindExport(std::string_view name);

// Nothing when `arguments` fit `command`, else why not.
std::optional<std::string> CheckArguments(const ExportCommand& command,
                                          std::span<const std::string> arguments);

}  // namespace tessaly::host
