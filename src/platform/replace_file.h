// Replacing a file only whole: the new content is written into a file of its
// own next to the target and renamed over it in one step once complete.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/dos_file.h"

namespace tessaly::platform {

// Opens a new file beside `path` in `mode` ("w", "wb", ...), lets `write`
// fill it, and renames it over `path` when `write` gave true and the file
// was flushed and closed. Otherwise the new file is removed and `path`
// keeps what it held (or stays absent). True when `path` was replaced.
bool ReplaceFile(const std::string& path, std::string_view mode,
                 const std::function<bool(DosFile&)>& write);

}  // namespace tessaly::platform
