#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/uucp_lock.h"

namespace tessaly::platform {

namespace {

// The holder's pid as ten characters and a line feed, as UUCP lock files
// have it, written over the former one in one piece.
constexpr std::size_t kPidTextSize = 11;

long HolderNamedIn(int fd) {
  std::array<char, 32> text{};
  const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
  if (got <= 0) return 0;
  return ParseLockPid(std::string_view(text.data(), static_cast<std::size_t>(got))).value_or(0);
}

void WriteOwnPid(int fd) {
  std::array<char, 24> text{};
  std::snprintf(text.data(), text.size(), "%10ld\n", static_cast<long>(::getpid()));
  if (::pwrite(fd, text.data(), kPidTextSize, 0) == static_cast<ssize_t>(kPidTextSize)) {
    // A longer former content would otherwise follow the pid.
    (void)::ftruncate(fd, static_cast<off_t>(kPidTextSize));
  }
}

bool IsRegularFile(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// O_NOFOLLOW: a symbolic link put in its place fails with ELOOP;
// O_NONBLOCK: a FIFO must not hang the open.
int OpenLockFile(const std::string& path, int access) {
  return ::open(path.c_str(), access | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

DirectoryLock::~DirectoryLock() {
  if (fd_ < 0) return;
  // Still ours until the close: nobody else can have written it.
  if (writable_) (void)::ftruncate(fd_, 0);
  ::close(fd_);
}

std::unique_ptr<DirectoryLock> DirectoryLock::Take(const std::string& directory,
                                                   Refusal& refusal) {
  std::string path = directory + kDirectoryLockName;
  refusal = Refusal{0, path, {}};
  bool writable = true;
  int fd = OpenLockFile(path, O_RDWR | O_CREAT);
  // A symbolic link put in its place is someone else's doing.
  if (fd < 0 && errno == ELOOP) return nullptr;
  if (fd < 0 && Exists(path)) {
    // Another user's lock file in a shared directory: flock holds a file
    // opened for reading as firmly.
    writable = false;
    fd = OpenLockFile(path, O_RDONLY);
    if (fd < 0) {
      refusal.reason = std::strerror(errno);
      return nullptr;
    }
  }
  if (fd < 0) return std::unique_ptr<DirectoryLock>(new DirectoryLock(-1, false, std::move(path)));
  if (!IsRegularFile(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    refusal.holder = IsRegularFile(fd) ? HolderNamedIn(fd) : 0;
    ::close(fd);
    return nullptr;
  }
  if (writable) WriteOwnPid(fd);
  return std::unique_ptr<DirectoryLock>(new DirectoryLock(fd, writable, std::move(path)));
}

bool DirectoryLock::Guards(const std::string& directory) const {
  if (fd_ < 0) return false;
  struct stat mine {};
  struct stat named {};
  const std::string path = directory + kDirectoryLockName;
  return ::fstat(fd_, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

bool DirectoryLock::Lost(const std::string& directory) const {
  return path_ == directory + kDirectoryLockName && !Guards(directory);
}

}  // namespace tessaly::platform
