#include "service/progress_meter.h"

#include <algorithm>

#include "tessalydnc_ids.h"

namespace tessaly::service {

ProgressMeter::ProgressMeter(std::string id, std::string op, SizeOf size_of, BytesDone bytes_done)
    : id_(std::move(id)),
      op_(std::move(op)),
      size_of_(std::move(size_of)),
      bytes_done_(std::move(bytes_done)) {}

ProgressEvent ProgressMeter::Figures(const CommStep& step, std::int64_t now_ms) const {
  ProgressEvent event{id_, op_, step.caption, step.program, bytes_done_ ? bytes_done_() : 0,
                      size_.value_or(0), blocks_, 0, std::nullopt};
  const std::int64_t elapsed = now_ms - started_ms_;
  if (elapsed > 0) event.rate = event.bytes * 1000 / elapsed;
  if (event.rate > 0 && size_) {
    event.eta_s = std::max<std::int64_t>(*size_ - event.bytes, 0) / event.rate;
  }
  return event;
}

bool ProgressMeter::Published(const ProgressEvent& event) const {
  return last_ && last_->step == event.step && last_->program == event.program &&
         last_->bytes == event.bytes && last_->block == event.block;
}

std::vector<ProgressEvent> ProgressMeter::Look(const CommStep& step, std::int64_t now_ms) {
  std::vector<ProgressEvent> events;
  if (step.code == DNC_STEP_NONE) return events;
  if (step.code != step_.code || step.program != step_.program) {
    if (std::optional<ProgressEvent> ended = End()) events.push_back(*ended);
    size_ = size_of_ ? size_of_(step) : std::nullopt;
    started_ms_ = now_ms;
    blocks_ = 0;
  }
  step_ = step;
  // The dialog clears its counter after the last block: the count stays.
  blocks_ = std::max(blocks_, step.block);
  seen_ = Figures(step, now_ms);
  if (published_ms_ && now_ms - *published_ms_ < kShortestGapMs) return events;
  if (Published(*seen_)) return events;
  published_ms_ = now_ms;
  last_ = seen_;
  events.push_back(*seen_);
  return events;
}

std::optional<ProgressEvent> ProgressMeter::End() {
  if (!seen_ || Published(*seen_)) return std::nullopt;
  last_ = seen_;
  return seen_;
}

}  // namespace tessaly::service
