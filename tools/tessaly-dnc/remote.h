// tessaly-dnc remote: one command for a machine's service through its
// broker, its progress and messages shown as the terminal host shows them.
#pragma once

#include "remote_command.h"

namespace tessaly::host {

// Publishes the command, waits for its result; the exit status of the
// remote's usage text (0, 3, 4 as the terminal host; 5 the broker was not
// reached, 6 no result in time).
int RunRemote(const RemoteRequest& request);

}  // namespace tessaly::host
