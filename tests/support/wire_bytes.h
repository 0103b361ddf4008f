// Expected bytes on the wire, built in the tests with their own check
// character so that the library's framing is not its own oracle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tessaly::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
  Bytes bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `lead` bytes, the data, ETX and the exclusive-or of all after the first.
inline Bytes Framed(Bytes lead, std::string_view data) {
  Bytes block = Concat({lead, Text(data), B({0x03})});
  std::uint8_t bcc = 0;
  for (std::size_t i = 1; i < block.size(); ++i) bcc ^= block[i];
  block.push_back(bcc);
  return block;
}

inline Bytes Header(char type, char operation, std::string_view name) {
  return Framed(B({0x01, type, 'N', operation, 0x02}), name);
}

inline Bytes Data(std::string_view data) { return Framed(B({0x02}), data); }

// True when `bytes` holds `part` somewhere.
inline bool Contains(const Bytes& bytes, const Bytes& part) {
  if (part.empty()) return true;
  for (std::size_t i = 0; i + part.size() <= bytes.size(); ++i) {
    if (std::equal(part.begin(), part.end(), bytes.begin() + static_cast<long>(i))) return true;
  }
  return false;
}

}  // namespace tessaly::test
