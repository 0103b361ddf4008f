#include "platform/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tessaly::platform {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Resolved(const std::string& device) {
  std::array<char, PATH_MAX> real{};
  return ::realpath(device.c_str(), real.data()) != nullptr ? std::string(real.data()) : device;
}

// The process id a lock file names; 0 when it names none.
long HolderOf(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return 0;
  long pid = 0;
  if (std::fscanf(file, "%ld", &pid) != 1) pid = 0;
  std::fclose(file);
  return pid;
}

bool IsAlive(long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// A file holding this process's id beside the lock, to be linked into place
// in one step; empty when the directory takes no file from us.
std::string WriteOwnId(const std::string& directory) {
  std::string path = directory + "/LTMP.XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  std::array<char, 16> text{};
  const int length = std::snprintf(text.data(), text.size(), "%10ld\n", static_cast<long>(::getpid()));
  const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, text.data(), length) == length;
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

}  // namespace

std::string LockDirectory() {
  if (const char* set = std::getenv("TESSALY_LOCK_DIR"); set != nullptr && *set != '\0') {
    return set;
  }
  return IsDirectory("/run/lock") ? "/run/lock" : "/var/lock";
}

std::string LockFileName(const std::string& device) {
  std::string name = Resolved(device);
  constexpr std::string_view kDev = "/dev/";
  if (name.starts_with(kDev)) name.erase(0, kDev.size());
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return "LCK.." + name;
}

std::optional<UucpLock> UucpLock::Take(const std::string& device, std::string& error) {
  const std::string directory = LockDirectory();
  const std::string own = WriteOwnId(directory);
  if (own.empty()) return UucpLock();
  const std::string path = directory + "/" + LockFileName(device);
  // A second round only after a stale lock was cleared away.
  for (int round = 0; round < 2; ++round) {
    if (::link(own.c_str(), path.c_str()) == 0) {
      ::unlink(own.c_str());
      return UucpLock(path);
    }
    if (errno != EEXIST) break;
    const long holder = HolderOf(path);
    if (IsAlive(holder)) {
      ::unlink(own.c_str());
      error = "held by process " + std::to_string(holder) + " (lock file " + path + ")";
      return std::nullopt;
    }
    ::unlink(path.c_str());
  }
  // A lock that cannot be linked into place (a file system without hard
  // links, a race lost twice) leaves the port to its exclusive open alone.
  ::unlink(own.c_str());
  return UucpLock();
}

UucpLock::~UucpLock() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

UucpLock::UucpLock(UucpLock&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
  if (this != &other) {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

}  // namespace tessaly::platform
