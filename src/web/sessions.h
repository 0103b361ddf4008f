// Who is logged in: a session a random token, given to the browser as an
// HttpOnly cookie, that ends when its user logs out or after twelve hours.
// The role is looked up again on every request, so a user removed from the
// users file is logged out and a changed role counts at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tessaly::web {

class Sessions {
 public:
  using Clock = std::function<std::int64_t()>;  // monotonic milliseconds
  static constexpr std::int64_t kLifetimeMs = 12 * 3600 * 1000;

  explicit Sessions(Clock now_ms) : now_ms_(std::move(now_ms)) {}

  // A new session's token for `user`; "" when no random token could be made.
  std::string Open(const std::string& user);
  // The user of a live session; nothing for a token that is not one.
  std::optional<std::string> UserOf(const std::string& token);
  void Close(const std::string& token);

 private:
  struct Session {
    std::string user;
    std::int64_t ends = 0;
  };
  Clock now_ms_;
  std::mutex mutex_;
  std::map<std::string, Session> sessions_;  // by token
};

}  // namespace tessaly::web
