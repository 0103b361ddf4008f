/*
 * Holds new content under a name made from the target plus "~" until Commit renames it; clearing
 * path_ then leaves the destructor nothing to remove.
 */
#include "platform/replacement.h"

#include "platform/dos_file.h"
#include "platform/unique_file.h"

namespace tessaly::platform {

Replacement::Replacement(std::string target)
    : target_(std::move(target)), path_(CreateUniqueFile(target_ + "~")) {}

Replacement::~Replacement() {
  if (!path_.empty()) RemoveFile(path_);
}

bool Replacement::Commit() {
  if (path_.empty()) return false;
  const bool renamed = RenameFile(path_, target_);
  if (renamed) path_.clear();
  return renamed;
}

}  // namespace tessaly::platform
