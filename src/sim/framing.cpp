/*
 * Builds and takes apart blocks held as whole byte spans, first byte through end byte, with the
 * check character kept apart.
 */
#include "sim/framing.h"

namespace tessaly::sim {

std::uint8_t CheckCharacter(std::span<const std::uint8_t> block) {
  std::uint8_t check = 0;
  // For STX 'A' 'B' ETX this gives 0x41 ^ 0x42 ^ 0x03 = 0x00.
  for (std::size_t i = 1; i < block.size(); ++i) check ^= block[i];
  return check;
}

std::vector<std::uint8_t> FrameData(const std::string& data, std::uint8_t end) {
  std::vector<std::uint8_t> framed;
  framed.reserve(data.size() + 2);
  framed.push_back(wire::kStx);
  framed.insert(framed.end(), data.begin(), data.end());
  framed.push_back(end);
  return framed;
}

std::optional<Header> ParseHeader(std::span<const std::uint8_t> block) {
  constexpr std::size_t kNameStart = 5;
  // The size test comes first because the fixed positions are read after it. Six bytes are the
  // shortest header, one with an empty name.
  if (block.size() < kNameStart + 1 || block[0] != wire::kSoh || block[2] != wire::kHeaderMark ||
      block[4] != wire::kStx || block.back() != wire::kEtx) {
    return std::nullopt;
  }
  Header header;
  header.type = static_cast<char>(block[1]);
  header.operation = static_cast<char>(block[3]);
  header.name.assign(block.begin() + kNameStart, block.end() - 1);
  return header;
}

std::string BlockData(std::span<const std::uint8_t> block) {
  if (block.size() < 2) return {};
  return std::string(block.begin() + 1, block.end() - 1);
}

}  // namespace tessaly::sim
