// The host's command line: how to reach the controller, the library's
// configuration, scripted answers, and the export to run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answers.h"
#include "library_files.h"
#include "line_codes.h"
#include "sim/options.h"

namespace tessaly::host {

struct DriveRoot {
  char letter = 'A';
  std::string directory;
  bool operator==(const DriveRoot&) const = default;
};

struct HostOptions {
  // The line: a port, or the simulator on a pseudo-terminal.
  std::string port;
  bool simulate = false;
  std::string store = "cnc-store/";
  sim::Options sim;
  int reaction_ms = 0;  // the simulated controller's delay in looking at the line
  LineCodes line;
  // SetupConfig.
  std::string job_dir = "./";
  std::string program_dir = "./";
  std::string extension;
  int name_format = 1;
  int floppy = 0;
  int comm_type = 0;
  int software_version = 0;
  std::vector<DriveRoot> drives;
  // Where the exchange files go (DncSetWorkingDirectory); the current
  // directory when empty. One machine per directory.
  std::string work_dir;
  // --machine: the machine's file, which gave the line and the settings
  // above, and the machine's name; empty when none.
  std::string machine_file;
  std::string machine;
  std::string library;  // the machine file's program library; empty: none
  std::optional<double> time_scale;  // DncSetTimeScale; 1 when not given
  std::string trace;                 // DncSetTrace; none when empty
  // Scripted answers; without --answers the person at the terminal is asked.
  std::optional<std::vector<Answer>> answers;
  bool verbose = false;  // a line for every block instead of one status line
  bool force = false;    // send programs that look empty or binary
  // Where ports, doctor and the look at a working directory's holder find
  // /dev, /sys, /proc and /run.
  std::string system_root = "/";
  // doctor: whose permission to open the port is checked; empty: the user
  // of the machine's service with --machine, else whoever runs it.
  std::string user;
  // The library's own windows answer instead of the terminal (no driver).
  bool windows = false;
  bool json = false;  // the result as one JSON object on standard output
  bool demo = false;
  bool help = false;
  bool version = false;
  // The export and its arguments.
  std::string command;
  std::vector<std::string> arguments;
};

struct ParsedOptions {
  std::optional<HostOptions> options;  // nothing when the command line is bad
  std::string error;                   // why, then
  // The error is the machine file's, "FILE:LINE:COLUMN: what is wrong",
  // shown as it is.
  bool in_machine_file = false;
};

// Where the library keeps the export's files, as these options configure it.
LibraryFiles FilesOf(const HostOptions& options);

// The host's own commands beside the exports: they look at the machine's
// serial ports and need no library call.
inline constexpr std::string_view kPortsCommand = "ports";
inline constexpr std::string_view kDoctorCommand = "doctor";
bool IsPortTool(std::string_view command);

// `args` without the program name. Options come first; the first word that
// is not an option names the export, and every word after it is an argument.
ParsedOptions ParseOptions(std::span<const std::string> args);

// The usage text, ending in a line feed.
std::string UsageText();

}  // namespace tessaly::host
