/*
 * Turns repeated looks at the dialog into progress events. Each look first settles whether a new
 * step has begun, which restarts the clock and the byte measure, and only then whether an event is
 * due.
 */
#include "service/progress_meter.h"

#include <algorithm>

namespace tessaly::service {

namespace {

// A send fills every block but the last with this many bytes.
constexpr std::int64_t kSendBlockBytes = 512;

}  // namespace

ProgressMeter::ProgressMeter(std::string id, std::string op, MeasureOf measure_of)
    : id_(std::move(id)), op_(std::move(op)), measure_of_(std::move(measure_of)) {}

std::int64_t ProgressMeter::BytesDone(const CommStep& step) const {
  // Block 3 of a send gives 1536 bytes; with a file of 1400 the limit below makes that 1400.
  const std::int64_t done =
      bytes_.received ? bytes_.received() : step.block * kSendBlockBytes;
  return bytes_.size ? std::min(done, *bytes_.size) : done;
}

std::optional<ProgressEvent> ProgressMeter::Look(const CommStep& step, std::int64_t now_ms) {
  if (step.caption.empty()) return std::nullopt;
  if (step.caption != step_.caption || step.program != step_.program) {
    bytes_ = measure_of_ ? measure_of_(step) : StepBytes{};
    started_ms_ = now_ms;
  }
  // Kept before the gap check, so a step first seen too soon to publish is not measured and timed
  // again at the next look.
  step_ = step;
  if (published_ms_ && now_ms - *published_ms_ < kShortestGapMs) return std::nullopt;
  ProgressEvent event{id_, op_, step.caption, step.program, BytesDone(step),
                      bytes_.size.value_or(0), step.block, 0, std::nullopt};
  const std::int64_t elapsed = now_ms - started_ms_;
  // 10240 bytes after 2000 ms give 5120 a second; of 51200 bytes, 40960 are then left, 8 seconds.
  if (elapsed > 0) event.rate = event.bytes * 1000 / elapsed;
  if (event.rate > 0 && bytes_.size) event.eta_s = (*bytes_.size - event.bytes) / event.rate;
  // Rate and time left are not compared: they move with the clock even when no bytes do.
  if (last_ && last_->step == event.step && last_->program == event.program &&
      last_->bytes == event.bytes && last_->block == event.block) {
    return std::nullopt;
  }
  published_ms_ = now_ms;
  last_ = event;
  return event;
}

}  // namespace tessaly::service
