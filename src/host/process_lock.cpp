/*
 * Locks a file with flock, without waiting, and then writes the process id into it. The lock alone
 * decides who holds the file; the id only serves the message a later caller gets when its own Take
 * fails.
 */
#include "process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace tessaly::host {

namespace {

// The holder's id as it wrote it; 0 when the file names none.
long HolderIn(int fd) {
  char text[32] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  // Stays 0 when the file is empty, as between a new holder's truncation and its write; the
  // message then says "another process".
  long holder = 0;
  if (got > 0) std::from_chars(text, text + got, holder);
  return holder;
}

std::string HolderText(long holder) {
  return holder > 0 ? "process " + std::to_string(holder) : "another process";
}

}  // namespace

std::unique_ptr<ProcessLock> ProcessLock::Take(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    why = errno == EWOULDBLOCK ? "held by " + HolderText(HolderIn(fd)) + " (lock file " + path + ")"
                               : path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Only after the lock is held, or a failed attempt would wipe the holder's id.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    why = path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<ProcessLock>(new ProcessLock(fd));
}

// Closing the descriptor releases the lock; the file itself stays for the next Take.
ProcessLock::~ProcessLock() { ::close(fd_); }

}  // namespace tessaly::host
