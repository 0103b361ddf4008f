#include "platform/console.h"

#include <unistd.h>

namespace tessaly::platform {

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace tessaly::platform
