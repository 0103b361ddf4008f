/*
 * Fills a new file beside the target and renames it into place; a non-empty path_ means the
 * destructor still has a file to remove.
 */
#include "platform/replace_file.h"

#include "platform/unique_file.h"

namespace tessaly::platform {

Replacement::Replacement(std::string target)
    : target_(std::move(target)), path_(CreateUniqueFileBeside(target_)) {}

Replacement::~Replacement() {
  if (!path_.empty()) RemoveFile(path_);
}

bool Replacement::Commit() {
  if (path_.empty()) return false;
  const bool renamed = RenameFile(path_, target_);
  if (renamed) path_.clear();
  return renamed;
}

bool ReplaceFile(const std::string& path, std::string_view mode,
                 const std::function<bool(DosFile&)>& write) {
  Replacement replacement(path);
  if (replacement.Path().empty()) return false;
  bool written = false;
  if (auto copy = DosFile::Open(replacement.Path(), mode)) {
    written = write(*copy);
    // Close stands first so that it runs even when `write` gave false, and before Commit renames
    // the file.
    written = copy->Close() && written;
  }
  return written && replacement.Commit();
}

}  // namespace tessaly::platform
