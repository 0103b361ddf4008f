/*
 * Hands out the stored wait, then doubles it up to the cap.
 */
#include "service/backoff.h"

#include <algorithm>

namespace tessaly::service {

std::int64_t Backoff::Next() {
  const std::int64_t wait = next_ms_;
  next_ms_ = std::min(next_ms_ * 2, longest_ms_);
  return wait;
}

}  // namespace tessaly::service
