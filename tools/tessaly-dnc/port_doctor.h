// `tessaly-dnc ports` and `tessaly-dnc doctor PORT`: the serial ports of the
// machine, and what keeps one from working, each with what to do about it.
#pragma once

#include "options.h"

namespace tessaly::host {

// The exit statuses: ports 0; doctor 0 when every check passed, else 1.
int RunPortTool(const HostOptions& options);

}  // namespace tessaly::host
