/*
 * Each Look feeds the meter the bytes and block now reached, keeps the resulting figures in seen_
 * and returns those due for publishing. last_ holds what went out, so End can tell whether figures
 * are still owed. The command's final figures need an End call after the last Look.
 */
#include "service/progress_meter.h"

#include "tessalydnc_ids.h"

namespace tessaly::service {

ProgressMeter::ProgressMeter(std::string id, std::string op, SizeOf size_of, BytesDone bytes_done)
    : id_(std::move(id)),
      op_(std::move(op)),
      size_of_(std::move(size_of)),
      bytes_done_(std::move(bytes_done)) {}

ProgressEvent ProgressMeter::Figures() const {
  return {id_,           op_,           step_.caption,  step_.file,
          meter_.Bytes(), meter_.Size().value_or(0), meter_.Blocks(), meter_.Rate(),
          meter_.SecondsLeft()};
}

bool ProgressMeter::Published(const ProgressEvent& event) const {
  // Rate and time left are not compared, so a change in them alone sends nothing.
  return last_ && last_->step == event.step && last_->program == event.program &&
         last_->bytes == event.bytes && last_->block == event.block;
}

std::vector<ProgressEvent> ProgressMeter::Look(const host::CommView& view, std::int64_t now_ms) {
  std::vector<ProgressEvent> events;
  if (view.step_code == DNC_STEP_NONE) return events;
  if (view.step_code != step_.step_code || view.file != step_.file) {
    if (std::optional<ProgressEvent> ended = End()) events.push_back(*ended);
    meter_.Begin(size_of_ ? size_of_(view) : std::nullopt, now_ms);
  }
  step_ = view;
  meter_.Look(bytes_done_ ? bytes_done_() : 0, view.block, now_ms);
  seen_ = Figures();
  // Figures held back here stay in seen_ for End: with progress at 0, 100 and 250 ms, the first
  // and third looks publish.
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
