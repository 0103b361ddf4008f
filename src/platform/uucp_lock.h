// UUCP lock files, the convention that minicom, cu, ser2net and other serial
// programs share: while a program holds a port, the lock directory holds
// "LCK..NAME" with the holder's process id as ten characters and a line feed.
// The lock directory is writable by every user, so what is found there is
// read as data that may be hostile.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::platform {

// Where lock files live: $TESSALY_LOCK_DIR when set (for tests and unusual
// systems), else /run/lock, else /var/lock.
std::string LockDirectory();

// The lock file's name for a device: "LCK.." and the device's path below
// /dev with '/' turned into '_' ("/dev/ttyUSB0" gives "LCK..ttyUSB0",
// "/dev/pts/3" "LCK..pts_3"). `device` is resolved through symbolic links
// first, so that every name of one port shares its lock.
std::string LockFileName(const std::string& device);

// The largest process id Linux gives (its PID_MAX_LIMIT); pid_max can be set
// lower, never higher.
inline constexpr long kLargestPid = 4194304;

// The process id a lock file's text names: decimal digits with nothing but
// blanks and line ends around them, from 1 to kLargestPid. Nothing for any
// other text (such a lock names no process, so it is stale).
std::optional<long> ParseLockPid(std::string_view text);

// A lock this process holds; the file goes when the lock does, and only if
// it is still this lock's file.
class UucpLock {
 public:
  UucpLock() = default;  // holds nothing
  ~UucpLock();
  UucpLock(UucpLock&& other) noexcept;
  UucpLock& operator=(UucpLock&& other) noexcept;
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // Takes the lock of `device`. A lock of a live process refuses (nothing
  // then, and `error` says who holds it), and so does a lock file that is
  // not a regular file; the lock of a process that is gone, or one that
  // names no process, is taken over. Where no lock file can be written (no
  // lock directory, or not ours to write) the lock holds nothing and the
  // port is still guarded by its own exclusive open.
  static std::optional<UucpLock> Take(const std::string& device, std::string& error);

 private:
  UucpLock(std::string path, dev_t device, ino_t inode)
      : path_(std::move(path)), device_(device), inode_(inode) {}
  void Release();
  std::string path_;
  // The file this lock linked into place, told apart from any later file
  // of the same name.
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace tessaly::platform
