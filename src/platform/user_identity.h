// Another user's identity, from the system's user database: whose access
// to a device a check is for, when that is not the user running it (a
// service's user).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/port_survey.h"

namespace tessaly::platform {

// The user `name` with the primary group `group` (their own when empty) and
// every group the database makes them a member of, and `extra_groups` too,
// as systemd gives a service its User=, Group= and SupplementaryGroups=.
// Nothing when a name is not known, and `why` says which.
std::optional<Identity> UserIdentity(const std::string& name, const std::string& group,
                                     const std::vector<std::string>& extra_groups,
                                     std::string& why);

}  // namespace tessaly::platform
