#include "service_unit.h"

#include <algorithm>

namespace tessaly::host {

namespace {

// The path of one line "ID:CONTROLLERS:PATH" whose controllers are
// `controllers`; nothing when no line has them.
std::optional<std::string_view> PathOf(std::string_view control_groups,
                                       std::string_view controllers) {
  while (!control_groups.empty()) {
    const std::size_t end = std::min(control_groups.find('\n'), control_groups.size());
    const std::string_view line = control_groups.substr(0, end);
    control_groups.remove_prefix(std::min(end + 1, control_groups.size()));
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first == line.npos ? line.size() : first + 1);
    if (second == line.npos) continue;
    if (line.substr(first + 1, second - first - 1) == controllers) return line.substr(second + 1);
  }
  return std::nullopt;
}

// A unit's name holds letters, digits and ":-_.\@" only; anything else in
// a path from /proc is not one, and would not be safe in a command line.
bool IsUnitName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(":-_.\\@").find(c) != std::string_view::npos;
  });
}

bool IsService(std::string_view name) { return name.ends_with(".service") && IsUnitName(name); }

}  // namespace

std::optional<ServiceUnit> UnitOfControlGroups(std::string_view control_groups) {
  std::optional<std::string_view> path = PathOf(control_groups, "name=systemd");
  if (!path) path = PathOf(control_groups, "");
  if (!path || path->empty()) return std::nullopt;
  // The process's own group is the last; a service's processes are in it.
  const std::size_t slash = path->rfind('/');
  const std::string_view own = path->substr(slash == path->npos ? 0 : slash + 1);
  if (!IsService(own)) return std::nullopt;
  // Below a user's manager (user@1000.service), a unit is that user's.
  const std::string_view above = path->substr(0, slash == path->npos ? 0 : slash);
  const std::size_t manager = above.find("/user@");
  const bool user_manager =
      manager != above.npos &&
      IsService(above.substr(manager + 1, above.find('/', manager + 1) - manager - 1));
  return ServiceUnit{std::string(own), user_manager};
}

std::optional<ServiceUnit> UnitOfProcess(const platform::SystemTree& tree, int pid) {
  return UnitOfControlGroups(tree.ControlGroups(pid));
}

namespace {

std::string SystemctlCommand(const ServiceUnit& unit, std::string_view verb) {
  // An instance's escapes (\x2d) mean nothing to the shell inside quotes.
  const std::string name = unit.name.find('\\') == std::string::npos ? unit.name
                                                                      : "'" + unit.name + "'";
  return (unit.user_manager ? "systemctl --user " : "sudo systemctl ") + std::string(verb) + " " +
         name;
}

}  // namespace

std::string StopCommand(const ServiceUnit& unit) { return SystemctlCommand(unit, "stop"); }

std::string RestartCommand(const ServiceUnit& unit) { return SystemctlCommand(unit, "restart"); }

std::optional<ServiceUnit> MachineService(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (stem.ends_with(".toml")) stem.resize(stem.size() - 5);
  const std::string name = std::string(kMachineServicePrefix) + stem + ".service";
  if (stem.empty() || !IsService(name)) return std::nullopt;
  return ServiceUnit{name, false};
}

}  // namespace tessaly::host
