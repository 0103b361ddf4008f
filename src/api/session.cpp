/*
 * Decides which lock an export runs under and holds the one session that the exports share.
 */
#include "api/session.h"

namespace tessaly {

std::shared_ptr<platform::DirectoryLock> Session::LockWorkingDirectory(
    const std::string& directory, platform::DirectoryLock::Refusal& refusal) {
  // With no hold, or one on a directory that is no longer the working directory, a new lock is
  // taken.
  if (port_hold_ && port_hold_->Guards(directory)) return port_hold_;
  return platform::DirectoryLock::Take(directory, refusal);
}

Session& TheSession() {
  static Session session;
  return session;
}

}  // namespace tessaly
