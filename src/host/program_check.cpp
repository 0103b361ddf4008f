#include "program_check.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace tessaly::host {

namespace {

// The directory file's header: four values, each ended by LF, then a token
// ended by "%" that opens the entries.
constexpr std::size_t kHeaderValues = 4;
constexpr std::size_t kLongestToken = 99;
// The controller counts its memory in 16 bits; a negative figure is the
// upper half of that range.
constexpr std::int64_t kMemoryRange = 65536;
// The memory figure as the directory dialog keeps it.
constexpr std::size_t kMemoryTextWidth = 8;

struct Token {
  std::string_view text;
  char end;  // the delimiter that ended it
};

// The directory file's text mode: CR LF reads as LF, Ctrl-Z ends it.
std::string AsText(std::string_view bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size() && bytes[at] != '\x1A'; ++at) {
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') continue;
    text += bytes[at];
  }
  return text;
}

// The first `count` tokens: each after a run of spaces, up to "(", ")", LF
// or "%"; fewer when the text ends first or a token is too long.
std::vector<Token> FirstTokens(std::string_view text, std::size_t count) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (tokens.size() < count) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t end = text.find_first_of("()\n%", at);
    if (end == std::string_view::npos || end - at > kLongestToken) break;
    tokens.push_back(Token{text.substr(at, end - at), text[end]});
    at = end + 1;
  }
  return tokens;
}

// A signed decimal number as atol reads it: spaces skipped, an optional
// sign, the digits up to the first other character; no digits give 0.
std::int64_t LeadingNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

std::string WithThousands(std::uintmax_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

// Tab, line feed, form feed and carriage return lay out the text; DC2 and
// DC4 switch a tape punch on and off; Ctrl-Z ends a DOS text file; DEL is
// tape leader.
bool BelongsInAProgram(unsigned char byte) {
  if (byte >= 0x20) return true;
  switch (byte) {
    case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x12: case 0x14: case 0x1A:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ProgramCheck::Look(std::string_view piece) {
  for (std::size_t at = 0; at < piece.size() && !problem_; ++at) {
    const auto byte = static_cast<unsigned char>(piece[at]);
    if (BelongsInAProgram(byte)) continue;
    char text[80];
    std::snprintf(text, sizeof text,
                  "holds the byte 0x%02X at offset %zu, which no part program has", byte,
                  seen_ + at);
    problem_ = text;
  }
  seen_ += piece.size();
}

std::optional<std::string> ProgramCheck::Problem() const {
  if (seen_ == 0) return "is empty";
  return problem_;
}

std::optional<std::string> ProgramProblem(std::string_view bytes) {
  ProgramCheck check;
  check.Look(bytes);
  return check.Problem();
}

std::optional<std::int64_t> MemoryRemaining(std::string_view directory_file) {
  const std::string text = AsText(directory_file);
  const std::vector<Token> tokens = FirstTokens(text, kHeaderValues + 1);
  if (tokens.size() != kHeaderValues + 1 || tokens.back().end != '%') return std::nullopt;
  for (std::size_t value = 0; value < kHeaderValues; ++value) {
    if (tokens[value].end != '\n') return std::nullopt;
  }
  const std::string_view memory = tokens[kHeaderValues - 1].text;
  const std::int64_t figure = LeadingNumber(memory);
  if (figure < 0) return figure + kMemoryRange;
  return LeadingNumber(memory.substr(0, kMemoryTextWidth));
}

std::string LargerThanMemory(const std::string& name, std::uintmax_t size, std::int64_t free) {
  return name + " is " + WithThousands(size) + " bytes; the controller had " +
         WithThousands(static_cast<std::uintmax_t>(std::max<std::int64_t>(free, 0))) +
         " bytes free at its last directory";
}

std::string RefusedForMemory(const std::string& name, const std::optional<std::string>& larger) {
  std::string text = "the controller refused " + name + ": its memory may be full";
  if (larger) text += " (" + *larger + ")";
  return text +
         "; make room with DeleteMutiProgramsAndSetup (or DeleteSingleProgramAndSetup), "
         "then send it again";
}

}  // namespace tessaly::host
