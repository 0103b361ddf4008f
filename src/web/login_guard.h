// Wrong passwords: after five for one user within a minute, every login of
// that user is refused for a minute, the right password too, so that
// passwords cannot be tried at the speed of the network.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace tessaly::web {

class LoginGuard {
 public:
  using Clock = std::function<std::int64_t()>;  // monotonic milliseconds
  static constexpr int kTries = 5;
  static constexpr std::int64_t kWindowMs = 60'000;
  static constexpr std::int64_t kLockMs = 60'000;

  explicit LoginGuard(Clock now_ms) : now_ms_(std::move(now_ms)) {}

  // Whether a login of `user` is refused now.
  bool Locked(const std::string& user);
  // A wrong password (or a user that does not exist) for `user`.
  void Failed(const std::string& user);
  // The right one, while not locked: the count starts again.
  void Succeeded(const std::string& user);

 private:
  struct Record {
    std::deque<std::int64_t> failures;  // within the window
    std::int64_t locked_until = 0;
  };
  void Forget(Record& record, std::int64_t now) const;

  Clock now_ms_;
  std::mutex mutex_;
  std::map<std::string, Record> records_;
};

}  // namespace tessaly::web
