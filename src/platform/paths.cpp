#include "platform/paths.h"

#include <array>
#include <optional>

namespace tessaly::platform {

namespace {

using DriveMap = std::array<std::string, 26>;

DriveMap DefaultDriveMap() {
  // Moved in whole: GCC 12 at -O3 sees a false overlap in assigning a
  // literal to an element.
  DriveMap map;
  map['A' - 'A'] = std::string("/media/floppy0/");
  map['B' - 'A'] = std::string("/media/floppy1/");
  map['C' - 'A'] = std::string("/");
  return map;
}

DriveMap& TheDriveMap() {
  static DriveMap map = DefaultDriveMap();
  return map;
}

// The slot of a drive letter in the map, if it is one.
std::optional<std::size_t> DriveIndex(char letter) {
  if (letter >= 'A' && letter <= 'Z') return static_cast<std::size_t>(letter - 'A');
  if (letter >= 'a' && letter <= 'z') return static_cast<std::size_t>(letter - 'a');
  return std::nullopt;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool SetDriveRoot(char letter, std::string_view directory) {
  const std::optional<std::size_t> index = DriveIndex(letter);
  if (!index || directory.empty()) return false;
  std::string root(directory);
  if (root.back() != kSeparator) root += kSeparator;
  TheDriveMap()[*index] = std::move(root);
  return true;
}

std::string DriveRoot(char letter) {
  const std::optional<std::size_t> index = DriveIndex(letter);
  return index ? TheDriveMap()[*index] : std::string();
}

void ResetDriveMap() { TheDriveMap() = DefaultDriveMap(); }

std::string ToNativePath(std::string_view path) {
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
