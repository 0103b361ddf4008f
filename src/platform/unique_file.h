// A new, empty file with a name nobody else holds, for writing a replacement
// next to the file it will replace.
#pragma once

#include <string>

namespace tessaly::platform {

// Creates an empty file whose path is `prefix` followed by a few characters
// that make it unique, with the permissions of any newly created file (the
// drive map applies). The path in the form the caller gave, or an empty text
// when no file could be created.
std::string CreateUniqueFile(const std::string& prefix);

}  // namespace tessaly::platform
