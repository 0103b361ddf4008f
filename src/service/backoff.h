// The waits between attempts at something that keeps failing (opening the
// line, reaching the broker): 1 s, then twice the last, at most 60 s; back
// to the first once an attempt succeeds.
#pragma once

#include <cstdint>

namespace tessaly::service {

class Backoff {
 public:
  explicit Backoff(std::int64_t first_ms = 1000, std::int64_t longest_ms = 60000)
      : first_ms_(first_ms), longest_ms_(longest_ms), next_ms_(first_ms) {}

  // The wait before the next attempt; the one after it is twice as long.
  std::int64_t Next();
  void Reset() { next_ms_ = first_ms_; }

 private:
  std::int64_t first_ms_;
  std::int64_t longest_ms_;
  std::int64_t next_ms_;
};

}  // namespace tessaly::service
