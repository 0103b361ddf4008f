// Whether another process still runs.
#pragma once

namespace tessaly::platform {

// True only when the system says no process has that id (a process of
// another user still runs, though it may not be signalled). Ids below 1
// name no single process and are never taken for ended.
bool ProcessHasEnded(long pid);

}  // namespace tessaly::platform
