/*
 * Keeps one line open through the callbacks it is given. Each open runs through Attempt, which
 * marks the line up or passes the reason to Down, and Down sets the time that Serve waits for.
 */
#include "service/line_keeper.h"

#include <limits>

namespace tessaly::service {

LineKeeper::LineKeeper(Open open, Close close, Check check, Clock now_ms)
    : open_(std::move(open)),
      close_(std::move(close)),
      check_(std::move(check)),
      now_ms_(std::move(now_ms)) {}

void LineKeeper::Failed() {
  close_();
  up_ = false;
  Attempt();
}

void LineKeeper::Serve() {
  if (!up_ && now_ms_() >= retry_at_) Attempt();
}

void LineKeeper::CheckLine() {
  if (!up_) return;
  std::optional<std::string> gone = check_();
  if (!gone) return;
  close_();
  Down(std::move(*gone));
}

std::int64_t LineKeeper::NextDeadlineMs() const {
  return up_ ? std::numeric_limits<std::int64_t>::max() : retry_at_;
}

void LineKeeper::Attempt() {
  std::optional<std::string> why = open_();
  if (why) {
    Down(std::move(*why));
    return;
  }
  up_ = true;
  reason_.clear();
  // Only an open that succeeded resets the back-off, so failures in a row carry on from the wait
  // already reached.
  backoff_.Reset();
}

void LineKeeper::Down(std::string reason) {
  up_ = false;
  reason_ = std::move(reason);
  retry_at_ = now_ms_() + backoff_.Next();
}

}  // namespace tessaly::service
