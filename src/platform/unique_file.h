// New, empty files with names nobody else holds, for writing a replacement
// beside the file it will replace; and the clearing of those that a process
// left behind when it was killed.
//
// Their names are short whatever the target's name, so that any name the
// directory takes has room for them: "~tessaly-" and the process id in hex,
// "-", a count in hex, ".tmp", e.g. "~tessaly-2a29-1.tmp".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::platform {

// Creates an empty file of such a name in the directory of `target` (the
// part of it up to its last separator, or up to a drive's colon; the
// current directory when there is none), with the permissions of any newly
// created file (the drive map applies). The path in the form the caller
// gave, or an empty text when no file could be created.
std::string CreateUniqueFileBeside(const std::string& target);

// The id of the process that CreateUniqueFileBeside made `file_name` for
// (a name without directory), or nothing when the name is not of that form
// exactly.
std::optional<long> UniqueFileOwner(std::string_view file_name);

// Removes, from the directory of `target`, the files CreateUniqueFileBeside
// made for processes that no longer run. Files of running processes, this
// one's included, and any other name are left alone.
void RemoveAbandonedFilesBeside(const std::string& target);

}  // namespace tessaly::platform
