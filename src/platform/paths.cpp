#include "platform/paths.h"

#include <optional>

namespace tessaly::platform {

namespace {

// The slot of a drive letter in the map, if it is one.
std::optional<std::size_t> DriveIndex(char letter) {
  if (letter >= 'A' && letter <= 'Z') return static_cast<std::size_t>(letter - 'A');
  if (letter >= 'a' && letter <= 'z') return static_cast<std::size_t>(letter - 'a');
  return std::nullopt;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Each built whole: GCC 12 at -O3 sees a false overlap in assigning a
// literal to an element.
DriveMap::DriveMap() {
  roots_['A' - 'A'] = std::string("/media/floppy0/");
  roots_['B' - 'A'] = std::string("/media/floppy1/");
  roots_['C' - 'A'] = std::string("/");
}

bool DriveMap::SetDriveRoot(char letter, std::string_view directory) {
  const std::optional<std::size_t> index = DriveIndex(letter);
  if (!index || directory.empty()) return false;
  std::string root(directory);
  if (root.back() != kSeparator) root += kSeparator;
  roots_[*index] = std::move(root);
  return true;
}

std::string DriveMap::DriveRoot(char letter) const {
  const std::optional<std::size_t> index = DriveIndex(letter);
  return index ? roots_[*index] : std::string();
}

std::string DriveMap::ToNativePath(std::string_view path) const {
  if (path.size() < 2 || path[1] != ':') return std::string(path);
  const std::string root = DriveRoot(path[0]);
  // A letter that is no drive, or a drive placed nowhere, names no file here.
  if (root.empty()) return std::string(path);
  std::string_view rest = path.substr(2);
  if (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  std::string native = root;
  for (char c : rest) native += c == '\\' ? kSeparator : c;
  return native;
}

}  // namespace tessaly::platform
