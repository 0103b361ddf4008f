// The question asked before a received file replaces one already there.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "tessalydnc_ids.h"

namespace tessaly {

// When a file of `files` can be opened for reading at `path`, asks
// `question` (DNC_QUESTION_OVERWRITE_PROGRAM or
// DNC_QUESTION_OVERWRITE_SCHEDULE) about `name`; true for Yes, false for No.
// True without asking when no file is there.
bool ConfirmOverwrite(platform::FileSystem& files, const std::string& path, std::string_view name,
                      int question);

}  // namespace tessaly
