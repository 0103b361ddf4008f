// What the terminal prints of the program library's results: a commit's
// short id, a unified diff (in colour on a terminal) and a compare's verdict,
// for `compare`, `library diff` and `remote` alike.
#pragma once

#include <optional>
#include <string>

#include "service/result.h"

namespace tessaly::host {

// The first ten hex digits, as the library's log shows a commit.
std::string ShortCommit(const std::string& commit);
// A unified diff as it is, or on a terminal in colour with what could steer
// the terminal shown as text.
void WriteDiff(const std::string& unified);
// "O0042  differs  (+1 -1)", the commit of a change at the controller and
// the diff, or "O0001  not released"; whether it was identical, and nothing
// (after saying so) for a program that did not come.
std::optional<bool> WriteCompared(const service::ProgramResult& program, const std::string& machine);

}  // namespace tessaly::host
