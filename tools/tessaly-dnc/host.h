// One export run from the command line, with its dialogs on the terminal.
#pragma once

#include "options.h"
#include "exit_report.h"

namespace tessaly::host {

// The exit status: 0 done, 1 the line could not be opened or the export's
// dialog could not be created.
int RunHost(const HostOptions& options);

// The last error on standard error after "tessaly-dnc: ", each further
// line of it indented.
void SayLastError(const ExitReport& report);

}  // namespace tessaly::host
