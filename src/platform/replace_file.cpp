/*
 * Writes new content to a temporary file and renames it over the target, with the destructor
 * removing whatever was not committed.
 */
#include "platform/replace_file.h"

namespace tessaly::platform {

Replacement::Replacement(FileSystem& files, std::string target)
    : files_(files), target_(std::move(target)), path_(files_.CreateUniqueFileBeside(target_)) {}

Replacement::~Replacement() {
  if (!path_.empty()) files_.RemoveFile(path_);
}

bool Replacement::Commit() {
  if (path_.empty()) return false;
  const bool renamed = files_.RenameFile(path_, target_);
  // An empty path tells the destructor that nothing is left to remove.
  if (renamed) path_.clear();
  return renamed;
}

bool ReplaceFile(FileSystem& files, const std::string& path, std::string_view mode,
                 const std::function<bool(DosFile&)>& write) {
  Replacement replacement(files, path);
  if (replacement.Path().empty()) return false;
  bool written = false;
  if (auto copy = files.Open(replacement.Path(), mode)) {
    written = write(*copy);
    // Close stands first so that it runs even after a failed write.
    written = copy->Close() && written;
  }
  return written && replacement.Commit();
}

}  // namespace tessaly::platform
