// Replacing a file only whole: the new content is written into a file of its
// own next to the target and renamed over it in one step once complete.
// Until then, and when it never is, the target keeps what it held (or stays
// absent).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tessaly::platform {

// The new file, for content that arrives piece by piece (a reception).
class Replacement {
 public:
  // Creates the empty file beside `target` in `files`, which outlive this.
  Replacement(FileSystem& files, std::string target);
  // Removes the file unless it took the target's place.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Where to write; empty when no file could be created.
  const std::string& Path() const { return path_; }
  // Puts the file in the target's place; false when that failed, and then
  // the file is gone and the target unchanged.
  bool Commit();

 private:
  FileSystem& files_;
  std::string target_;
  std::string path_;
};

// Opens a new file beside `path` in `mode` ("w", "wb", ...), lets `write`
// fill it, and renames it over `path` when `write` gave true and the file
// was flushed and closed. Otherwise the new file is removed and `path`
// keeps what it held (or stays absent). True when `path` was replaced.
bool ReplaceFile(FileSystem& files, const std::string& path, std::string_view mode,
                 const std::function<bool(DosFile&)>& write);

}  // namespace tessaly::platform
