/*
 * Asks the system afresh on each call through isatty and TIOCGWINSZ; a failed size request counts
 * as zero columns.
 */
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace tessaly::platform {

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

int StandardOutputColumns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace tessaly::platform
