/*
 * Probes a process with signal 0, which delivers nothing; only ESRCH counts as ended.
 */
#include "platform/process.h"

#include <signal.h>

#include <cerrno>
#include <climits>

namespace tessaly::platform {

bool ProcessHasEnded(long pid) {
  if (pid < 1 || pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

}  // namespace tessaly::platform
