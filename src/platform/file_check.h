// Why a file cannot be read or written, in the system's words ("Permission
// denied", "No space left on device"), found without changing anything.
#pragma once

#include <optional>
#include <string>

namespace tessaly::platform {

// Nothing when `path` can be opened for reading.
std::optional<std::string> ReadProblem(const std::string& path);
// Nothing when `path` can be created or replaced: its directory is there
// and writable (and the file, when it exists), and the disk has room.
std::optional<std::string> WriteProblem(const std::string& path);

}  // namespace tessaly::platform
