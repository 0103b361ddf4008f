/*
 * Creates a directory path one level at a time, from the top down.
 */
#include "platform/make_directory.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_file.h"
#include "platform/paths.h"

namespace tessaly::platform {

bool MakeDirectories(const std::string& path) {
  const std::string native = ToNativePath(path);
  // Starting at 1 skips a leading slash: "/a/b/c" makes "/a" and "/a/b" here, then the whole path
  // below.
  for (std::size_t end = native.find('/', 1); end != std::string::npos;
       end = native.find('/', end + 1)) {
    ::mkdir(native.substr(0, end).c_str(), 0777);
  }
  if (::mkdir(native.c_str(), 0777) != 0 && errno != EEXIST) return false;
  // EEXIST also comes back for a plain file of that name, so the type decides.
  return IsDirectory(native);
}

}  // namespace tessaly::platform
