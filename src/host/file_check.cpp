#include "file_check.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tessaly::host {

namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

std::string DirectoryOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

bool IsDirectoryAt(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// A full disk refuses everyone; one full but for root's reserve refuses the
// others.
bool DiskFull(const std::string& directory) {
  struct statvfs disk {};
  if (::statvfs(directory.c_str(), &disk) != 0) return false;
  return disk.f_bfree == 0 || (disk.f_bavail == 0 && ::geteuid() != 0);
}

}  // namespace

std::optional<std::string> ReadProblem(const std::string& path) {
  // Non-blocking, so that a FIFO or a device does not hold the host up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Reason(errno);
  ::close(fd);
  if (IsDirectoryAt(path)) return Reason(EISDIR);
  return std::nullopt;
}

std::optional<std::string> WriteProblem(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return Reason(errno);
  std::error_code error;
  if (fs::exists(path, error)) {
    if (IsDirectoryAt(path)) return Reason(EISDIR);
    if (::access(path.c_str(), W_OK) != 0) return Reason(errno);
  }
  if (DiskFull(directory)) return Reason(ENOSPC);
  return std::nullopt;
}

}  // namespace tessaly::host
