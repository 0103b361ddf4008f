// Creating directories, for the simulated controller's file store.
#pragma once

#include <string>

namespace tessaly::platform {

// Creates `path` and any missing parent directories (through the drive map);
// true when the directory exists afterwards.
bool MakeDirectories(const std::string& path);

}  // namespace tessaly::platform
