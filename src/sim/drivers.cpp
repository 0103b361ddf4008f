/*
 * Runs the controller either as events on a manual clock or as a blocking loop on its port.
 */
#include "sim/drivers.h"

#include <algorithm>

namespace tessaly::sim {

namespace {

constexpr platform::Millis kStopCheckMs = 200;

}  // namespace

ManualClockDriver::ManualClockDriver(platform::ManualClock& clock, platform::MemoryLine& line,
                                     Controller& controller)
    : clock_(clock), line_(line), controller_(controller) {
  // Called inside the PC's write: only schedule, never serve from here.
  line_.OnArrival(platform::End::kFar, [this] { WakeAt(clock_.NowMs()); });
}

ManualClockDriver::~ManualClockDriver() {
  line_.OnArrival(platform::End::kFar, nullptr);
  if (wakeup_) clock_.Cancel(*wakeup_);
}

// Keeps at most one wake-up pending. Bytes arriving at 500 replace a wake-up set for 10000, and
// the Run that follows asks NextWakeup again, so the later time is not lost.
void ManualClockDriver::WakeAt(platform::Millis at) {
  if (wakeup_) clock_.Cancel(*wakeup_);
  wakeup_ = clock_.Schedule(at, [this] {
    // This event has already fired, so its id is dropped before Run calls WakeAt, which would
    // otherwise cancel it.
    wakeup_.reset();
    Run();
  });
}

void ManualClockDriver::Run() {
  controller_.Service();
  const platform::Millis next = controller_.NextWakeup();
  if (next != platform::kForever) WakeAt(next);
}

void RunLoop(Controller& controller, const std::atomic<bool>& stop, platform::Millis reaction_ms) {
  platform::Waitable* const sources[] = {&controller.Port()};
  while (!stop.load()) {
    platform::Clock& clock = platform::TheClock();
    // The cap ends a wait on a quiet line, so that `stop` is read again.
    const platform::Millis wake = std::min(controller.NextWakeup(), clock.NowMs() + kStopCheckMs);
    clock.WaitUntil(sources, wake);
    clock.SleepMs(reaction_ms);
    controller.Service();
  }
}

}  // namespace tessaly::sim
