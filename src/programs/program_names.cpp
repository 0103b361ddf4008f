/*
 * Forms program names from numbers and checks names that come from elsewhere, both their spelling
 * and their use as a file name.
 */
#include "programs/program_names.h"

#include <algorithm>
#include <cstdio>

namespace tessaly {

namespace {

constexpr std::size_t kMaxDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ProgramNameFromNumber(int number) {
  char name[16];
  // The width 4 pads but does not cut: 7 becomes O0007, while 12345 becomes O12345, which
  // IsValidName refuses.
  std::snprintf(name, sizeof name, "O%04d", number);
  return name;
}

bool IsValidName(char letter, std::string_view name) {
  if (name.empty() || name.front() != letter) return false;
  const std::string_view digits = name.substr(1);
  if (digits.empty() || digits.size() > kMaxDigits) return false;
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return false;
  return digits.find_first_not_of('0') != std::string_view::npos;
}

bool StaysInItsDirectory(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, a byte such as 0xE9 would be negative and pass for a control character
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace tessaly
