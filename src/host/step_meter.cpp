/*
 * Keeps the highest byte and block counts seen since a step began and works out its average rate
 * and time left, so Begin must come before Look.
 */
#include "step_meter.h"

#include <algorithm>

namespace tessaly::host {

void StepMeter::Begin(std::optional<std::int64_t> size, std::int64_t now_ms) {
  *this = StepMeter{};
  size_ = size;
  started_ms_ = now_ms;
  looked_ms_ = now_ms;
}

void StepMeter::Look(std::int64_t bytes, std::int64_t block, std::int64_t now_ms) {
  bytes_ = std::max(bytes_, bytes);
  blocks_ = std::max(blocks_, block);
  looked_ms_ = now_ms;
}

std::int64_t StepMeter::Rate() const {
  const std::int64_t elapsed = ElapsedMs();
  return elapsed > 0 ? bytes_ * 1000 / elapsed : 0;
}

std::optional<std::int64_t> StepMeter::SecondsLeft() const {
  const std::int64_t rate = Rate();
  if (!size_ || rate <= 0) return std::nullopt;
  // Cut to whole seconds: 30720 bytes left at 20000 a second give 1.
  return std::max<std::int64_t>(*size_ - bytes_, 0) / rate;
}

bool StepMeter::Complete() const { return blocks_ > 0 && size_ && bytes_ >= *size_; }

}  // namespace tessaly::host
