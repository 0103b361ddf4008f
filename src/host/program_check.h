// A look at a part program before it goes on the line: an empty file, or
// one holding bytes no part program has (NUL, most control bytes), is
// almost always the wrong file; and one larger than the memory the
// controller had left is refused by it with a bare EOT.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The memory the controller had left, from the header of the directory it
// sent (the start of CNCDIR.DAT, read as the library reads it); nothing
// when `directory_file` does not start with a whole header.
std::optional<std::int64_t> MemoryRemaining(std::string_view directory_file);

// "O1001 is 307,214 bytes; the controller had 30,815 bytes free at its last
// directory".
std::string LargerThanMemory(const std::string& name, std::uintmax_t size, std::int64_t free);

// What to tell after the controller refused the program with EOT, with
// `larger` (the text above) when the program was known not to fit.
std::string RefusedForMemory(const std::string& name, const std::optional<std::string>& larger);

}  // namespace tessaly::host
