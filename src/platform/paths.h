// Paths as the system forms them (plain concatenation), and the drive map
// that places DOS drive letters on this machine.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tessaly::platform {

// This platform's directory separator, appended to the working directory.
inline constexpr char kSeparator = '/';

// Where each drive letter's root lies: 'A' is /media/floppy0/, 'B'
// /media/floppy1/, 'C' / unless set otherwise; the other letters lie
// nowhere. Letters are case-insensitive. A new map has the defaults.
class DriveMap {
 public:
  DriveMap();

  // False for a letter outside A to Z or an empty directory.
  bool SetDriveRoot(char letter, std::string_view directory);
  // Empty for a letter that is no drive or a drive placed nowhere.
  std::string DriveRoot(char letter) const;

  // The system path for a path the library formed: "X:\rest" becomes the
  // root of drive X followed by the rest with its backslashes turned into
  // '/'; any other path is returned unchanged.
  std::string ToNativePath(std::string_view path) const;

 private:
  std::array<std::string, 26> roots_;
};

}  // namespace tessaly::platform
