// How the C functions hand a text to the host.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

namespace tessaly {

// Copies `text` into `buf` cut to `size - 1`; the length written.
inline int CopyOut(const std::string& text, char* buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buf, text.data(), length);
  buf[length] = '\0';
  return static_cast<int>(length);
}

// As CopyOut; asked with no room, the length a buffer needs (without the
// terminator).
inline int TextOut(const std::string& text, char* buf, int size) {
  if (buf == nullptr || size <= 0) return static_cast<int>(text.size());
  return CopyOut(text, buf, size);
}

}  // namespace tessaly
