// A look at a part program before it goes on the line: an empty file, or
// one holding bytes no part program has (NUL, most control bytes), is
// almost always the wrong file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::host {

// Looks at a program piece by piece, so that a file of any size is checked
// in the memory of one piece.
class ProgramCheck {
 public:
  void Look(std::string_view piece);
  // Why the bytes looked at are not a part program; nothing when they look
  // like one.
  std::optional<std::string> Problem() const;

 private:
  std::size_t seen_ = 0;
  std::optional<std::string> problem_;
};

// The same for bytes at hand.
std::optional<std::string> ProgramProblem(std::string_view bytes);

}  // namespace tessaly::host
