/*
 * Keeps live sessions in one map from token to user and end time, with the mutex held through each
 * call. Ended sessions leave the map when another is opened or when their own token is looked up.
 */
#include "web/sessions.h"

#include "web/passwords.h"

namespace tessaly::web {

namespace {
constexpr std::size_t kTokenBytes = 32;
}  // namespace

std::string Sessions::Open(const std::string& user) {
  const std::lock_guard lock(mutex_);
  const std::int64_t now = now_ms_();
  std::erase_if(sessions_, [now](const auto& entry) { return now >= entry.second.ends; });
  std::string token = RandomHex(kTokenBytes);
  if (!token.empty()) sessions_[token] = Session{user, now + kLifetimeMs};
  return token;
}

std::optional<std::string> Sessions::UserOf(const std::string& token) {
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(token);
  if (found == sessions_.end()) return std::nullopt;
  // The end itself already counts as over: a session opened at 0 is gone at 43200000 ms.
  if (now_ms_() >= found->second.ends) {
    sessions_.erase(found);
    return std::nullopt;
  }
  return found->second.user;
}

void Sessions::Close(const std::string& token) {
  const std::lock_guard lock(mutex_);
  sessions_.erase(token);
}

}  // namespace tessaly::web
