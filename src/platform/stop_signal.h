// The end of a long-running tool: SIGINT or SIGTERM asks it to stop.
#pragma once

#include <atomic>

namespace tessaly::platform {

// From now on SIGINT and SIGTERM set `stop` instead of ending the process.
// `stop` must live as long as the process.
void StopOnSignals(std::atomic<bool>& stop);
// The signal that asked the stop (SIGINT 2, SIGTERM 15); 0 while none came.
int StopSignal();

}  // namespace tessaly::platform
