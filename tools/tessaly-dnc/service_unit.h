// The systemd unit a process runs in, from its control groups: a service
// is stopped through systemd (a process it supervises may be started
// again), anything else as the process it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/port_survey.h"

namespace tessaly::host {

struct ServiceUnit {
  std::string name;           // "tessaly-dncd@press07.service"
  bool user_manager = false;  // a unit of a user's own systemd (systemctl --user)
  bool operator==(const ServiceUnit&) const = default;
};

// The service whose control group holds the process, from the lines of
// /proc/PID/cgroup (systemd's own hierarchy first, else the unified one);
// nothing for a process in a login session, a scope, or without systemd.
std::optional<ServiceUnit> UnitOfControlGroups(std::string_view control_groups);

// The service that process `pid` of `tree` runs in.
std::optional<ServiceUnit> UnitOfProcess(const platform::SystemTree& tree, int pid);

// The command that stops the unit, e.g. "sudo systemctl stop tessaly-dncd@press07.service".
std::string StopCommand(const ServiceUnit& unit);
// The same to restart it.
std::string RestartCommand(const ServiceUnit& unit);

// A machine's service is an instance of this template, named after the
// machine's file: tessaly-dncd@press07 reads machines/press07.toml.
inline constexpr std::string_view kMachineServicePrefix = "tessaly-dncd@";
// The service of the machine file `path`; nothing when its name makes no
// unit's name.
std::optional<ServiceUnit> MachineService(const std::string& path);

}  // namespace tessaly::host
