// The terminal host's transfers in the machine's program library: what a
// send or receive run with --machine moved whole is committed on the
// machine's branch, as the service commits its own.
#pragma once

#include "json_result.h"
#include "options.h"

namespace tessaly::host {

// With a machine file that names a library: each program of `result` that
// went or came whole, committed (its commit added to the program's entry);
// a library that would not take one is said on standard error. Nothing for
// other exports, failed or cancelled programs, or without a library.
void RecordTransfers(const HostOptions& options, ExportResult& result);

}  // namespace tessaly::host
