/*
 * Copies window texts through fixed buffers into strings of their own, and reads numbers out of
 * padded fields.
 */
#include "window_text.h"

#include <array>
#include <charconv>

namespace tessaly::host {

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Blanks go first, so " 42 " gives 42, while "-5", "4 2" and a blank field give nothing.
std::optional<std::int64_t> WholeNumber(const std::string& text) {
  const std::string digits = Trim(text);
  std::int64_t number = 0;
  const char* end = digits.data() + digits.size();
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
      std::from_chars(digits.data(), end, number).ptr != end) {
    return std::nullopt;
  }
  return number;
}

std::string Text(DncWindow* window, int id) {
  std::array<char, 1024> buf{};
  return DncItemText(window, id, buf.data(), static_cast<int>(buf.size())) < 0 ? ""
                                                                               : buf.data();
}

std::string Title(DncWindow* window) {
  // Zeroed because the call's result is not looked at: a title that was not written reads as "".
  std::array<char, 256> buf{};
  DncWindowTitle(window, buf.data(), static_cast<int>(buf.size()));
  return buf.data();
}

std::vector<std::string> Lines(DncWindow* window, int id) {
  std::vector<std::string> lines;
  const int count = DncItemCount(window, id);
  for (int i = 0; i < count; ++i) {
    // A new zeroed buffer for each line, so that no line can show what is left of the one before.
    std::array<char, 1024> buf{};
    DncItemLine(window, id, i, buf.data(), static_cast<int>(buf.size()));
    lines.emplace_back(buf.data());
  }
  return lines;
}

}  // namespace tessaly::host
