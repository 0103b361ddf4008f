// A look at a part program before it goes on the line: an empty file, or
// one holding bytes no part program has (NUL, most control bytes), is
// almost always the wrong file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::host {

// Why `bytes` are not a part program; nothing when they look like one.
std::optional<std::string> ProgramProblem(std::string_view bytes);

}  // namespace tessaly::host
