// A file that one process at a time holds, with the holder's process id
// written in it so that the next one can say who has it. The system drops
// the lock when its holder ends, so a process that died leaves nothing
// held.
#pragma once

#include <memory>
#include <string>

namespace tessaly::host {

class ProcessLock {
 public:
  // Holds `path` (made when missing) for this process; nothing when it
  // cannot, and `why` says why: "held by process 4711 (lock file PATH)",
  // or the file and the system's reason.
  static std::unique_ptr<ProcessLock> Take(const std::string& path, std::string& why);
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

 private:
  explicit ProcessLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tessaly::host
