// Every byte on the controller's line, with its time and direction.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace tessaly::sim {

enum class Direction { kPcToCnc, kCncToPc };

struct LoggedByte {
  platform::Millis at = 0;
  Direction direction = Direction::kPcToCnc;
  std::uint8_t byte = 0;
  bool operator==(const LoggedByte&) const = default;
};

// One line of text for `logged`, without a line end: seconds with
// milliseconds, direction, hexadecimal value and the byte's name or
// character, e.g. "12.345 PC>CNC 05 ENQ" or "0.201 CNC>PC 4F 'O'".
std::string FormatLogLine(const LoggedByte& logged);

}  // namespace tessaly::sim
