// The editor's comment, written into the part program itself as a line of
// its own.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tessaly {

// Puts "(comment)" into the part program at `program_path` in `files`, each '(', ')',
// CR and LF of the comment written as a space: after its first
// line when that starts with 'O' or 'o' (the program number), before it
// otherwise. The commented copy is written next to the program and renamed
// over it in one step, so the program is never lost; whatever fails, it
// stays as it was and no copy is left behind. A program that cannot be
// opened is left alone without a message; a read error reports "Can not
// Read File".
void InsertCommentLine(platform::FileSystem& files, const std::string& program_path,
                       const std::string& comment);

}  // namespace tessaly
