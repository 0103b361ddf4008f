#include "link/read_ahead.h"

#include <algorithm>

namespace tessaly {

namespace {

using platform::kForever;
using platform::Micros;

// A stretch of a block this long spans enough time to time its bytes.
constexpr int kTimedBytes = 64;

}  // namespace

void ReadAhead::Acknowledged(Micros now) { acknowledged_at_ = now; }

void ReadAhead::Collected(int collected, Micros now) {
  read_collected_ = collected;
  read_at_ = now;
  read_timed_ = watched_;
  if (timed_from_collected_ == 0 && read_timed_) {
    timed_from_collected_ = collected;
    timed_from_ = now;
  }
}

void ReadAhead::BlockEnded(int length, Micros now) {
  // From the first read that came just after its bytes to the ETX or ETB,
  // read with the check character as a rule.
  const int timed = length - timed_from_collected_;
  if (watched_ && timed_from_collected_ > 0 && timed >= kTimedBytes && now > timed_from_) {
    const double byte_us = static_cast<double>(now - timed_from_) / timed;
    byte_us_ = byte_us_ == 0 ? byte_us : std::min(byte_us_, byte_us);
  }
  // A block of another length answers in another time.
  if (length != expected_length_) answers_known_ = next_answer_ = 0;
  if (length == expected_length_ && acknowledged_at_ >= 0) {
    answers_[next_answer_] = now - acknowledged_at_;
    next_answer_ = (next_answer_ + 1) % kAnswersKept;
    answers_known_ = std::min(answers_known_ + 1, kAnswersKept);
  }
  expected_length_ = length;
  acknowledged_at_ = -1;
  read_collected_ = 0;
  timed_from_collected_ = 0;
}

Micros ReadAhead::QuickestAnswer() const {
  if (answers_known_ == 0) return kForever;
  return *std::min_element(answers_.begin(), answers_.begin() + static_cast<std::ptrdiff_t>(answers_known_));
}

Micros ReadAhead::Due(int collected) const {
  if (expected_length_ == 0) return kForever;
  if (collected == 0) {
    const Micros answer = QuickestAnswer();
    return acknowledged_at_ < 0 || answer == kForever ? kForever : acknowledged_at_ + answer;
  }
  // Counted from a read that came just after its bytes; one that found
  // bytes waiting since who knows when tells nothing.
  const int rest = expected_length_ - read_collected_;
  if (rest <= 0 || byte_us_ == 0 || !read_timed_ || read_collected_ != collected) return kForever;
  return read_at_ + static_cast<Micros>(byte_us_ * rest);
}

ReadPlan ReadAhead::For(int collected, Micros now, LineWakes wakes) {
  const Micros due = Due(collected);
  watched_ = true;
  if (due == kForever) return {};
  if (wakes == LineWakes::kAtTheThreshold) {
    // Sleeps until the bytes are there; a block broken off is noticed
    // when they are overdue.
    if (due + kMarginUs <= now) return {};
    const int rest = expected_length_ - collected;
    return {static_cast<std::size_t>(rest), due + kMarginUs, 0};
  }
  if (due - kLeadUs <= now) return {};
  watched_ = false;
  return {1, kForever, due - kLeadUs};
}

}  // namespace tessaly
