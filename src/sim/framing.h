// The controller's own framing of the block protocol: the line's control
// bytes, the check character, and the blocks it builds and takes apart. It
// shares no code with the library on purpose, so that a fault in one framing
// cannot hide behind the same fault in the other.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessaly::sim {

namespace wire {
inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kEnq = 0x05;
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kEtb = 0x17;
inline constexpr std::uint8_t kDel = 0x7F;
inline constexpr std::uint8_t kHeaderMark = 'N';
}  // namespace wire

// Exclusive-or of every byte after the first one (SOH or STX) up to the end
// of `block`, which holds the bytes through ETX or ETB.
std::uint8_t CheckCharacter(std::span<const std::uint8_t> block);

// STX, `data`, `end` (ETX or ETB): the bytes that the check character covers.
std::vector<std::uint8_t> FrameData(const std::string& data, std::uint8_t end);

// What a header block asks for: SOH, type, 'N', operation, STX, name, ETX.
struct Header {
  char type = 0;       // 'S' data follow, 'R' request, 'D' delete
  char operation = 0;  // 'P', 'S', 'J', 'D', 'L'
  std::string name;
};

// The header in `block` (its bytes through ETX, without the check
// character); nothing when the block is not laid out as a header.
std::optional<Header> ParseHeader(std::span<const std::uint8_t> block);

// The data of a block: its bytes without the first one and without ETX.
std::string BlockData(std::span<const std::uint8_t> block);

}  // namespace tessaly::sim
