/*
 * Counts failed logins per user in a sliding window and turns the fifth into a lock, with one
 * mutex over all records. Locked has to be asked before the password counts, because Succeeded
 * drops the whole record, a running lock included.
 */
#include "web/login_guard.h"

#include <iterator>

namespace tessaly::web {

void LoginGuard::Forget(Record& record, std::int64_t now) const {
  // Failures are stored oldest first, so the loop can stop at the first recent one; one made at 0
  // is dropped from 60000 on.
  while (!record.failures.empty() && now - record.failures.front() >= kWindowMs) {
    record.failures.pop_front();
  }
}

bool LoginGuard::Locked(const std::string& user) {
  const std::lock_guard lock(mutex_);
  const auto found = records_.find(user);
  return found != records_.end() && now_ms_() < found->second.locked_until;
}

void LoginGuard::Failed(const std::string& user) {
  const std::lock_guard lock(mutex_);
  const std::int64_t now = now_ms_();
  Record& record = records_[user];
  Forget(record, now);
  record.failures.push_back(now);
  if (static_cast<int>(record.failures.size()) >= kTries) {
    record.locked_until = now + kLockMs;
    // After the lock ends, it again takes five failures to set the next.
    record.failures.clear();
  }
  // Names nobody has would otherwise pile up: records with nothing left go.
  for (auto entry = records_.begin(); entry != records_.end();) {
    Forget(entry->second, now);
    const bool idle = entry->second.failures.empty() && now >= entry->second.locked_until;
    entry = idle ? records_.erase(entry) : std::next(entry);
  }
}

void LoginGuard::Succeeded(const std::string& user) {
  const std::lock_guard lock(mutex_);
  records_.erase(user);
}

}  // namespace tessaly::web
