/*
 * Tells in advance whether a path can be read or written, passing back the system's own error text
 * or an empty optional. The read check really opens the file, while the write check only queries
 * permissions, type and free space.
 */
#include "platform/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaly::platform {

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// "log.txt" gives ".", "/log.txt" gives "/" and "/var/log.txt" gives "/var".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> ReadProblem(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return SystemReason(errno);
  struct stat info {};
  // A read-only open succeeds on a directory, so the type has to be checked separately.
  const bool directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(fd);
  if (directory) return SystemReason(EISDIR);
  return std::nullopt;
}

std::optional<std::string> WriteProblem(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return SystemReason(errno);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return SystemReason(EISDIR);
    if (::access(path.c_str(), W_OK) != 0) return SystemReason(errno);
  }
  struct statvfs disk {};
  // f_bavail leaves out the blocks reserved for root, so it counts only for other users; f_bfree
  // below includes them.
  if (::statvfs(directory.c_str(), &disk) == 0 && disk.f_bavail == 0 && ::geteuid() != 0) {
    return SystemReason(ENOSPC);
  }
  if (::statvfs(directory.c_str(), &disk) == 0 && disk.f_bfree == 0) return SystemReason(ENOSPC);
  return std::nullopt;
}

}  // namespace tessaly::platform
