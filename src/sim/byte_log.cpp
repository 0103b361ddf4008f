/*
 * Turns one logged byte into a line of text: FormatLogLine prints time, direction and value, then
 * adds the control name or quoted character that NameOf finds.
 */
#include "sim/byte_log.h"

#include <array>
#include <cstdio>

namespace tessaly::sim {

namespace {

constexpr std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Bytes 0x00 to 0x1F index the table directly, so its order is their value. Above 0x7F the name is
// empty, which makes FormatLogLine leave out the trailing space.
std::string NameOf(std::uint8_t byte) {
  if (byte < kControlNames.size()) return kControlNames[byte];
  if (byte == 0x7F) return "DEL";
  if (byte > 0x7F) return "";
  return std::string{'\'', static_cast<char>(byte), '\''};
}

}  // namespace

std::string FormatLogLine(const LoggedByte& logged) {
  const char* direction = logged.direction == Direction::kPcToCnc ? "PC>CNC" : "CNC>PC";
  char head[64];
  std::snprintf(head, sizeof head, "%lld.%03lld %s %02X", static_cast<long long>(logged.at / 1000),
                static_cast<long long>(logged.at % 1000), direction, logged.byte);
  const std::string name = NameOf(logged.byte);
  return name.empty() ? std::string(head) : std::string(head) + ' ' + name;
}

}  // namespace tessaly::sim
