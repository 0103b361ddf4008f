// Little-endian integers, reals and NUL-padded text at fixed offsets of a
// record's bytes: the one way setup records reach and leave their files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessaly {

using ByteSpan = std::span<unsigned char>;
using ConstByteSpan = std::span<const unsigned char>;

void PutInt16(ByteSpan bytes, std::size_t offset, std::int16_t value);
void PutInt32(ByteSpan bytes, std::size_t offset, std::int32_t value);
void PutDouble(ByteSpan bytes, std::size_t offset, double value);
std::int16_t GetInt16(ConstByteSpan bytes, std::size_t offset);
std::int32_t GetInt32(ConstByteSpan bytes, std::size_t offset);
double GetDouble(ConstByteSpan bytes, std::size_t offset);

// `text` up to its first NUL and at most `width` characters, the rest of the
// field NUL bytes (a text that fills the field has no terminator).
void PutText(ByteSpan bytes, std::size_t offset, std::size_t width, std::string_view text);
// The field's text up to its first NUL, at most `width` characters.
std::string GetText(ConstByteSpan bytes, std::size_t offset, std::size_t width);
void Fill(ByteSpan bytes, std::size_t offset, std::size_t width, char value);

// A fixed-width text field of a record, kept byte for byte as it was read.
template <std::size_t N>
struct FixedText {
  std::array<unsigned char, N> bytes{};

  std::string Get() const { return GetText(bytes, 0, N); }
  void Set(std::string_view text) { PutText(bytes, 0, N, text); }
  bool operator==(const FixedText&) const = default;
};

template <std::size_t N>
void PutField(ByteSpan bytes, std::size_t offset, const FixedText<N>& field) {
  for (std::size_t i = 0; i < N; ++i) bytes[offset + i] = field.bytes[i];
}

template <std::size_t N>
void GetField(ConstByteSpan bytes, std::size_t offset, FixedText<N>& field) {
  for (std::size_t i = 0; i < N; ++i) field.bytes[i] = bytes[offset + i];
}

}  // namespace tessaly
