// A pseudo-terminal pair: a serial line on a machine without one. The
// controller side holds the master; the library opens the slave by its path.
#pragma once

#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace tessaly::platform {

struct PseudoTerminal {
  std::unique_ptr<SerialPort> master;  // raw, non-blocking
  std::string slave_path;              // e.g. /dev/pts/3
};

// A new pair; `master` is empty when none could be made.
PseudoTerminal OpenPseudoTerminal();

}  // namespace tessaly::platform
