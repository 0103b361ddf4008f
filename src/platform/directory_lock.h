// An exclusive lock on a directory, so that one process at a time uses the
// files in it: the file TESSALY.LCK there, held with flock and naming its
// holder's process id. The system drops the lock when the holder ends, so a
// crashed process never leaves a directory locked.
#pragma once

#include <memory>
#include <string>

namespace tessaly::platform {

// The lock file's name inside the directory it guards.
inline constexpr const char* kDirectoryLockName = "TESSALY.LCK";

class DirectoryLock {
 public:
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // What stood in the way of a lock.
  struct Refusal {
    long holder = 0;    // the holder's process id; 0 when the file names none
    std::string path;   // the lock file
  };

  // Locks `directory` (a prefix as the library forms paths: empty for the
  // current directory, else ending in a separator) for this process.
  // Nothing, with `refusal` filled, while another open of the lock holds it
  // or when the lock file is no regular file (someone unknown then holds
  // it). A directory where no lock file can be made (missing, read-only) is
  // given an empty lock: nothing there can be written by anyone this lock
  // would keep out.
  static std::unique_ptr<DirectoryLock> Take(const std::string& directory, Refusal& refusal);

  // True when this lock guards `directory`, by whatever path it is named.
  bool Guards(const std::string& directory) const;

 private:
  explicit DirectoryLock(int fd) : fd_(fd) {}
  int fd_;  // -1 for an empty lock
};

}  // namespace tessaly::platform
