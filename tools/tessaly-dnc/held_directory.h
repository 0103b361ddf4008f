// What the host says when another process holds the working directory:
// who it is (a systemd service by its unit) and what to do about it. Two
// hosts in one directory would send each other's exchange files.
#pragma once

#include <string>

#include "options.h"

namespace tessaly::host {

// The advice for the working directory of `options` held by process
// `holder` (-1: one its lock file does not name), as one line.
std::string HeldDirectoryText(const HostOptions& options, long holder);

}  // namespace tessaly::host
