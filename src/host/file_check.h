// Why a file cannot be read or written, in the system's words ("Permission
// denied", "No space left on device"), found without changing anything: the
// host says it beside the library's "Can not Open File".
#pragma once

#include <optional>
#include <string>

namespace tessaly::host {

// Nothing when `path` (on this machine) can be opened for reading.
std::optional<std::string> ReadProblem(const std::string& path);
// Nothing when `path` can be created or replaced: its directory is there
// and writable (and the file, when it exists), and the disk has room.
std::optional<std::string> WriteProblem(const std::string& path);

}  // namespace tessaly::host
