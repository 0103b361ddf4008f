/*
 * Builds the one-line message for a working directory that another process holds.
 * HeldDirectoryText names the holder as closely as it can, then picks the advice by what is known:
 * a systemd unit, a machine file, or neither. RemoteCommand writes out the command that sends the
 * same work through a machine's broker.
 */
#include "held_directory.h"

#include <optional>

#include "console_text.h"
#include "platform/port_survey.h"
#include "service_unit.h"

namespace tessaly::host {

namespace {

// How a machine's service takes work: through its broker.
std::string RemoteCommand(const HostOptions& options) {
  // NAME is left for the reader to fill in when the options give no machine.
  const std::string machine = options.machine.empty() ? "NAME" : Printable(options.machine);
  std::string advice = "tessaly-dnc remote --broker URL --prefix PREFIX --machine " + machine +
                       " " + options.command;
  if (!options.machine_file.empty()) {
    advice += " (URL and PREFIX as in the [mqtt] table of " + Printable(options.machine_file) + ")";
  }
  return advice;
}

std::string UnitAdvice(const HostOptions& options, const ServiceUnit& unit) {
  const std::string stop = "stop it first: " + StopCommand(unit);
  // Only a machine's service can take the work over the broker, so the remote command is offered
  // for units with this prefix; for other units the advice is just to stop them.
  if (unit.name.starts_with(kMachineServicePrefix)) {
    return "the machine's service holds the line and the exchange files; send the work through "
           "it: " + RemoteCommand(options) + "; or " + stop;
  }
  return stop;
}

}  // namespace

std::string HeldDirectoryText(const HostOptions& options, long holder) {
  const std::string directory =
      options.work_dir.empty() ? "the current directory" : Printable(options.work_dir);
  // With a holder of 4711 the text says "process 4711"; with -1 it says "another process", and the
  // unit lookup below is skipped.
  std::string text = directory + " is the working directory of " +
                     (holder > 0 ? "process " + std::to_string(holder) : "another process");
  const platform::SystemTree machine(options.system_root);
  const std::optional<ServiceUnit> unit =
      holder > 0 ? UnitOfProcess(machine, static_cast<int>(holder)) : std::nullopt;
  // The unit is tested before the machine file, because it names the holder exactly and allows a
  // stop command to be given.
  if (unit) return text + ", the unit " + unit->name + ": " + UnitAdvice(options, *unit);
  // The machine's own file names the machine's own directory: the other
  // host serves the same machine.
  if (!options.machine_file.empty()) {
    return text + ", another host of this machine or its service run by hand: wait until it "
                  "ends, or send the work through the machine's service: " +
           RemoteCommand(options);
  }
  // With neither a unit nor a machine file, nothing shows that the two hosts belong together, so
  // separate directories are advised.
  return text + ", another host; give each machine a directory of its own (--work-dir DIR)";
}

}  // namespace tessaly::host
