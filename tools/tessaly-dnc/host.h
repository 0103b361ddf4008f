// One export run from the command line, with its dialogs on the terminal.
#pragma once

#include "options.h"

namespace tessaly::host {

// The exit status: 0 done, 1 the line could not be opened or the export's
// dialog could not be created.
int RunHost(const HostOptions& options);

}  // namespace tessaly::host
