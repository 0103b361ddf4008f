// A controller that answers the PC with the steps it is given, on the manual
// clock: each step waits for the PC's bytes so far to end with its cue (an
// empty cue follows the step before at once), pauses, then puts its bytes on
// the line one per millisecond, about as 9600 baud does, or at the rate of
// the baud given: each byte in the millisecond its stop bit goes.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/memory_line.h"
#include "support/wire_bytes.h"

namespace tessaly::test {

class ScriptedController {
 public:
  struct Step {
    Bytes cue;
    Bytes answer;
    platform::Millis pause_ms = 0;  // before the first byte of the answer
  };

  ScriptedController(platform::ManualClock& clock, platform::MemoryLine& line,
                     std::vector<Step> steps, int baud = 0)
      : clock_(clock),
        line_(line),
        port_(line.OpenEnd(platform::End::kFar)),
        steps_(std::move(steps)),
        baud_(static_cast<std::size_t>(baud)) {
    line_.OnArrival(platform::End::kFar, [this] { Heard(); });
  }
  ~ScriptedController() { line_.OnArrival(platform::End::kFar, nullptr); }
  ScriptedController(const ScriptedController&) = delete;
  ScriptedController& operator=(const ScriptedController&) = delete;

  // When the last byte of the last step went out.
  platform::Millis LastByteAt() const { return last_byte_at_; }

 private:
  void Heard() {
    for (int byte; (byte = port_->ReadByte()) >= 0;) heard_.push_back(static_cast<std::uint8_t>(byte));
    while (next_ < steps_.size() && Cued(steps_[next_].cue)) Answer(steps_[next_++]);
  }
  bool Cued(const Bytes& cue) const {
    return heard_.size() >= cue.size() && std::equal(cue.rbegin(), cue.rend(), heard_.rbegin());
  }
  void Answer(const Step& step) {
    const platform::Millis start = std::max(clock_.NowMs(), last_byte_at_) + step.pause_ms;
    platform::Millis at = start;
    for (std::size_t i = 1; i <= step.answer.size(); ++i) {
      const std::uint8_t byte = step.answer[i - 1];
      at = baud_ == 0 ? start + static_cast<platform::Millis>(i)
                      : start + static_cast<platform::Millis>((i * 10000 + baud_ - 1) / baud_);
      clock_.Schedule(at, [this, byte] { static_cast<void>(port_->WriteSome(&byte, 1)); });
    }
    last_byte_at_ = at;
  }

  platform::ManualClock& clock_;
  platform::MemoryLine& line_;
  std::unique_ptr<platform::SerialPort> port_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  Bytes heard_;
  platform::Millis last_byte_at_ = -1;
  std::size_t baud_;
};

}  // namespace tessaly::test
