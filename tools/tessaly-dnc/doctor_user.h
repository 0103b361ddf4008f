// Whose permission to open a device the doctor checks: --user NAME; with
// --machine, the user the machine's service runs as, by its unit files;
// else whoever runs the doctor (root passes every permission).
#pragma once

#include <optional>

#include "options.h"
#include "port_checks.h"

namespace tessaly::host {

struct DoctorUser {
  std::optional<Opener> opener;  // nothing: the user named is not known here
  // Whose it is and how that was decided; nothing for whoever runs it.
  std::optional<Finding> said;
};

DoctorUser ChooseDoctorUser(const HostOptions& options);

}  // namespace tessaly::host
