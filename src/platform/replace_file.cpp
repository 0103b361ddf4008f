#include "platform/replace_file.h"

#include "platform/unique_file.h"

namespace tessaly::platform {

bool ReplaceFile(const std::string& path, std::string_view mode,
                 const std::function<bool(DosFile&)>& write) {
  const std::string copy_path = CreateUniqueFile(path + "~");
  if (copy_path.empty()) return false;
  bool written = false;
  if (auto copy = DosFile::Open(copy_path, mode)) {
    written = write(*copy);
    written = copy->Close() && written;
  }
  if (written && RenameFile(copy_path, path)) return true;
  RemoveFile(copy_path);
  return false;
}

}  // namespace tessaly::platform
