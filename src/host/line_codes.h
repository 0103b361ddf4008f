// The line settings as fOpenComm takes them: its four codes (9600 baud, 8
// bits, no parity, two stop bits by default).
#pragma once

namespace tessaly::host {

struct LineCodes {
  int baud = 7;
  int byte_size = 4;
  int parity = 0;
  int stop_bits = 0;
  bool operator==(const LineCodes&) const = default;
};

}  // namespace tessaly::host
