// Ctrl-C and SIGTERM ask an unattended host to stop: its driver then
// cancels the dialogs as a person would, instead of the process ending in
// the middle of a transfer.
#pragma once

namespace tessaly::host {

// From now on SIGINT and SIGTERM are noted instead of ending the process.
void CatchStopSignals();
// The signal that asked the stop (SIGINT 2, SIGTERM 15); 0 while none came.
int StopSignal();
// A descriptor that turns readable when a stop signal comes, for a wait
// that is to end on it (the library's, through DncAddWaitDescriptor): a
// pipe the handler writes. Made at the first call; -1 when the system had
// none to give.
int StopDescriptor();
// Empties it; StopSignal() still says what came.
void ClearStopDescriptor();

}  // namespace tessaly::host
