// Ctrl-C and SIGTERM ask a long-running program to stop: an unattended
// host's driver then cancels the dialogs as a person would, instead of the
// process ending in the middle of a transfer; the simulator and the line
// end their loops. POSIX only, so that programs which do not link the
// library can use it too.
#pragma once

#include <atomic>

namespace tessaly::host {

// From now on SIGINT and SIGTERM are noted instead of ending the process.
void CatchStopSignals();
// The signal that asked the stop (SIGINT 2, SIGTERM 15); 0 while none came.
int StopSignal();
// Turns true when a stop signal comes, for a loop that watches a flag.
const std::atomic<bool>& StopRequested();
// A descriptor that turns readable when a stop signal comes, for a wait
// that is to end on it (the library's, through DncAddWaitDescriptor): a
// pipe the handler writes. Made at the first call; -1 when the system had
// none to give.
int StopDescriptor();
// Empties it; StopSignal() still says what came.
void ClearStopDescriptor();

}  // namespace tessaly::host
