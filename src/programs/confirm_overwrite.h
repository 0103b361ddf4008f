// The question asked before a received file replaces one already there.
#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// When a file can be opened for reading at `path`, asks whether to overwrite
// it, showing `name`; true for Yes, false for No. True without asking when
// no file is there.
bool ConfirmOverwrite(const std::string& path, std::string_view name);

}  // namespace tessaly
