// The account a systemd service runs as, from its unit files: User=,
// Group= and SupplementaryGroups= of the unit (an instance's own file, else
// its template's) and of its drop-ins, read as systemd reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessaly::host {

struct UnitAccount {
  std::string user = "root";  // a unit without User= runs as root
  std::string group;          // empty: the user's own
  std::vector<std::string> supplementary_groups;
  std::string unit_file;  // as found under the root: "/lib/systemd/system/tessaly-dncd@.service"
  std::string user_from;  // the unit file or drop-in that said User= last; empty: none did
};

// The account of unit `name` ("tessaly-dncd@press07.service") as the unit
// files under `root` (ending in '/') say; nothing when no file makes it.
std::optional<UnitAccount> AccountOfUnit(const std::string& root, const std::string& name);

// The directories systemd finds system units in, first first.
const std::vector<std::string>& UnitDirectories();

}  // namespace tessaly::host
