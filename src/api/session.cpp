#include "api/session.h"

namespace tessaly {

std::shared_ptr<platform::DirectoryLock> Session::LockWorkingDirectory(
    const std::string& directory, platform::DirectoryLock::Refusal& refusal) {
  if (port_hold_ && port_hold_->Guards(directory)) return port_hold_;
  std::shared_ptr<platform::DirectoryLock> lock = platform::DirectoryLock::Take(directory, refusal);
  // The lock file held with the port was removed or replaced, so that it
  // kept nobody out: the one made again is held with the port instead.
  if (lock != nullptr && port_hold_ && port_hold_->Lost(directory)) port_hold_ = lock;
  return lock;
}

Session& TheSession() {
  static Session session;
  return session;
}

}  // namespace tessaly
