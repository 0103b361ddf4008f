/*
 * Moves numbers and text between values and record bytes. Integers and reals go through one pair
 * of byte loops that shift the value, so the layout is the same whatever the byte order of the
 * machine. The spans are indexed without a check: offset plus width must lie within them.
 */
#include "setup/byte_layout.h"

#include <bit>

namespace tessaly {

namespace {

// The lowest byte goes first: 0x1234 with width 2 is stored as 34 12.
void PutUnsigned(ByteSpan bytes, std::size_t offset, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

std::uint64_t GetUnsigned(ConstByteSpan bytes, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
  }
  return value;
}

}  // namespace

void PutInt16(ByteSpan bytes, std::size_t offset, std::int16_t value) {
  PutUnsigned(bytes, offset, static_cast<std::uint16_t>(value), 2);
}

void PutInt32(ByteSpan bytes, std::size_t offset, std::int32_t value) {
  PutUnsigned(bytes, offset, static_cast<std::uint32_t>(value), 4);
}

void PutDouble(ByteSpan bytes, std::size_t offset, double value) {
  // Stores the bit pattern of the double; a plain cast would drop its fraction.
  PutUnsigned(bytes, offset, std::bit_cast<std::uint64_t>(value), 8);
}

std::int16_t GetInt16(ConstByteSpan bytes, std::size_t offset) {
  // The loop yields 0 to 65535; going through 16 bits brings the sign back, so FE FF reads as -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(GetUnsigned(bytes, offset, 2)));
}

std::int32_t GetInt32(ConstByteSpan bytes, std::size_t offset) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetUnsigned(bytes, offset, 4)));
}

double GetDouble(ConstByteSpan bytes, std::size_t offset) {
  return std::bit_cast<double>(GetUnsigned(bytes, offset, 8));
}

void PutText(ByteSpan bytes, std::size_t offset, std::size_t width, std::string_view text) {
  const std::size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  for (std::size_t i = 0; i < width; ++i) {
    // Writes the whole width, so nothing of a longer earlier text remains behind a shorter one.
    bytes[offset + i] = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  }
}

std::string GetText(ConstByteSpan bytes, std::size_t offset, std::size_t width) {
  std::string text;
  for (std::size_t i = 0; i < width && bytes[offset + i] != 0; ++i) {
    text += static_cast<char>(bytes[offset + i]);
  }
  return text;
}

void Fill(ByteSpan bytes, std::size_t offset, std::size_t width, char value) {
  for (std::size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<unsigned char>(value);
}

}  // namespace tessaly
