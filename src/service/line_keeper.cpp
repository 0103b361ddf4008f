/*
 * Tracks whether the line is up: Start, Failed and Serve all open it through Attempt, which sets
 * the state, reason and retry time.
 */
#include "service/line_keeper.h"

#include <limits>

namespace tessaly::service {

LineKeeper::LineKeeper(Open open, Close close, Clock now_ms)
    : open_(std::move(open)), close_(std::move(close)), now_ms_(std::move(now_ms)) {}

void LineKeeper::Failed() {
  close_();
  up_ = false;
  Attempt();
}

void LineKeeper::Serve() {
  if (!up_ && now_ms_() >= retry_at_) Attempt();
}

std::int64_t LineKeeper::NextDeadlineMs() const {
  return up_ ? std::numeric_limits<std::int64_t>::max() : retry_at_;
}

void LineKeeper::Attempt() {
  const std::optional<std::string> why = open_();
  up_ = !why;
  if (up_) {
    reason_.clear();
    backoff_.Reset();
    return;
  }
  reason_ = *why;
  // The clock is read after the open, so a slow attempt does not eat into the wait.
  retry_at_ = now_ms_() + backoff_.Next();
}

}  // namespace tessaly::service
