// UUCP lock files, the convention that minicom, cu, ser2net and other serial
// programs share: while a program holds a port, the lock directory holds
// "LCK..NAME" with the holder's process id as ten characters and a line feed.
#pragma once

#include <optional>
#include <string>

namespace tessaly::platform {

// Where lock files live: $TESSALY_LOCK_DIR when set (for tests and unusual
// systems), else /run/lock, else /var/lock.
std::string LockDirectory();

// The lock file's name for a device: "LCK.." and the device's path below
// /dev with '/' turned into '_' ("/dev/ttyUSB0" gives "LCK..ttyUSB0",
// "/dev/pts/3" "LCK..pts_3"). `device` is resolved through symbolic links
// first, so that every name of one port shares its lock.
std::string LockFileName(const std::string& device);

// A lock this process holds; the file goes when the lock does.
class UucpLock {
 public:
  UucpLock() = default;  // holds nothing
  ~UucpLock();
  UucpLock(UucpLock&& other) noexcept;
  UucpLock& operator=(UucpLock&& other) noexcept;
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // Takes the lock of `device`. A lock of a live process refuses (nothing
  // then, and `error` says who holds it); the lock of a process that is gone
  // is taken over. Where no lock file can be written (no lock directory, or
  // not ours to write) the lock holds nothing and the port is still guarded
  // by its own exclusive open.
  static std::optional<UucpLock> Take(const std::string& device, std::string& error);

 private:
  explicit UucpLock(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace tessaly::platform
