// The directories a machine's file names (work_dir, program_dir and
// job_dir) are there before the service takes its first command: a missing
// one ends the start, unless the file says create_dirs = true, when it is
// made.
#pragma once

#include <optional>
#include <string>

#include "service/machine_config.h"

namespace tessaly::service {

// Nothing when every directory is there (made, when the file asks for
// that); else which one is not, with the system's reason.
std::optional<std::string> PrepareDirectories(const MachineConfig& machine);

}  // namespace tessaly::service
