// The bytes a reception has written so far, seen from outside the library:
// it writes a program into a new file beside the one it replaces and
// renames it into place once whole, so the file being written is the one of
// the directory that is new, or was written, since the watch began.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace tessaly::host {

class DirectoryGrowth {
 public:
  // Notes how each file of `directory` (on this machine) is now.
  explicit DirectoryGrowth(std::filesystem::path directory);

  // The size of the file being written; 0 while there is none. Once found,
  // the file alone is looked at, one system call, until it is gone (renamed
  // into place): then the directory is listed again.
  std::size_t Written();

 private:
  // The largest file that is new or was written since the watch began,
  // which becomes the file followed; 0 when there is none.
  std::size_t FindWritten();

  std::filesystem::path directory_;
  std::map<std::filesystem::path, std::filesystem::file_time_type> before_;
  std::filesystem::path followed_;  // empty until found
};

}  // namespace tessaly::host
