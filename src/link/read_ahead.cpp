#include "link/read_ahead.h"

#include <algorithm>

namespace tessaly {

namespace {

// A block this long spans enough milliseconds to time its bytes.
constexpr int kTimedBlockLength = 64;
constexpr platform::Millis kTimedBlockMs = 2;

}  // namespace

void ReadAhead::BlockEnded(int length, platform::Millis now) {
  expected_length_ = length;
  const platform::Millis span = now - began_at_;
  if (length < kTimedBlockLength || span < kTimedBlockMs) return;
  // From the first byte to the ETX or ETB, one byte before the last.
  const double byte_ms = static_cast<double>(span) / (length - 2);
  fastest_byte_ms_ = fastest_byte_ms_ == 0 ? byte_ms : std::min(fastest_byte_ms_, byte_ms);
}

ReadPlan ReadAhead::For(int collected, platform::Millis now) const {
  if (collected == 0) return {};
  // ETX or ETB and the check character at least are still to come, unless
  // the controller breaks the block off with a lone EOT: every plan that
  // counts on more than one byte is looked at again soon.
  const int rest = std::max(expected_length_ - collected, 2);
  ReadPlan plan{static_cast<std::size_t>(rest), now + kLookAgainMs, false};
  // Untimed, or at the block's end already: watched all along.
  if (rest == 2 || fastest_byte_ms_ == 0) return plan;
  const auto expected_end =
      began_at_ + static_cast<platform::Millis>(fastest_byte_ms_ * (expected_length_ - 1));
  const platform::Millis watch_from = expected_end - kEndMarginMs;
  if (now < watch_from) {
    plan.look_by = std::min(plan.look_by, watch_from);
    plan.line_quiet = true;
  }
  return plan;
}

}  // namespace tessaly
