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
    long holder = 0;     // the holder's process id; 0 when the file names none
    std::string path;    // the lock file
    std::string reason;  // why the lock file could not be opened, in the
                         // system's words; empty when it is held
  };

  // Locks `directory` (a prefix as the library forms paths: empty for the
  // current directory, else ending in a separator) for this process.
  // Nothing, with `refusal` filled, while another open of the lock holds it,
  // when the lock file is no regular file (someone unknown then holds it),
  // or when it exists but cannot be opened even for reading. A lock file
  // this process may read but not write (another user's, in a shared
  // directory) is locked all the same, without naming its holder. A
  // directory where no lock file can be made (missing, read-only) is given
  // an empty lock: nothing there can be written by anyone this lock would
  // keep out.
  static std::unique_ptr<DirectoryLock> Take(const std::string& directory, Refusal& refusal);

  // True when this lock guards `directory`, by whatever path it is named.
  bool Guards(const std::string& directory) const;
  // True when this lock was taken for `directory`, by that name, and no
  // longer guards it: its lock file there was removed or replaced (or it
  // never had one), so that it keeps nobody out until taken again.
  bool Lost(const std::string& directory) const;

 private:
  DirectoryLock(int fd, bool writable, std::string path)
      : fd_(fd), writable_(writable), path_(std::move(path)) {}
  int fd_;         // -1 for an empty lock
  bool writable_;  // the lock file names this process and is emptied on release
  std::string path_;
};

}  // namespace tessaly::platform
