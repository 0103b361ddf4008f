// What makes the controller run: events on the manual clock in tests, or a
// loop that waits on the clock for a real port.
#pragma once

#include <atomic>
#include <optional>

#include "platform/clock.h"
#include "platform/memory_line.h"
#include "sim/controller.h"

namespace tessaly::sim {

// Runs `controller`, which serves the far end of `line`, as events on
// `clock`: bytes arriving from the PC schedule a Service at once, and after
// each Service one wake-up waits at NextWakeup(). Line, clock and controller
// must outlive the driver; destroying it detaches it from both.
class ManualClockDriver {
 public:
  ManualClockDriver(platform::ManualClock& clock, platform::MemoryLine& line,
                    Controller& controller);
  ~ManualClockDriver();
  ManualClockDriver(const ManualClockDriver&) = delete;
  ManualClockDriver& operator=(const ManualClockDriver&) = delete;

 private:
  void WakeAt(platform::Millis at);
  void Run();

  platform::ManualClock& clock_;
  platform::MemoryLine& line_;
  Controller& controller_;
  std::optional<platform::ManualClock::EventId> wakeup_;
};

// Serves `controller` on its port until `stop` turns true, waiting on the
// clock in between (a stop is seen within 200 ms); after each wake-up the
// controller takes `reaction_ms` before it looks at the line, as a slow one
// would. Blocks; run it in a thread of its own beside the library.
void RunLoop(Controller& controller, const std::atomic<bool>& stop,
             platform::Millis reaction_ms = 0);

}  // namespace tessaly::sim
