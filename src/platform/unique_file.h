// The names of the new, empty files a file system makes beside a target,
// for writing a replacement there; and the clearing of those that a process
// left behind when it was killed.
//
// Their names are short whatever the target's name, so that any name the
// directory takes has room for them: "~tessaly-" and the process id in hex,
// "-", a count in hex, ".tmp", e.g. "~tessaly-2a29-1.tmp".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tessaly::platform {

// The `count`th such name of process `pid` in the directory of `target` (the
// part of it up to its last separator, or up to a drive's colon; none when
// there is none), in the form the caller gave.
std::string UniqueFilePath(const std::string& target, long pid, unsigned long count);

// The id of the process whose name `file_name` (without directory) is, or
// nothing when the name is not of that form exactly.
std::optional<long> UniqueFileOwner(std::string_view file_name);

// Removes, from the directory of `target` in `files`, the files of that
// form made for processes that no longer run. Files of running processes,
// this one's included, and any other name are left alone.
void RemoveAbandonedFilesBeside(FileSystem& files, const std::string& target);

}  // namespace tessaly::platform
