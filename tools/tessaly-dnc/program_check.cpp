#include "program_check.h"

#include <cstdio>

namespace tessaly::host {

namespace {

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

}  // namespace tessaly::host
