/*
 * Readings truncate to whole milliseconds; only differences between two of them mean anything.
 */
#include "steady_clock.h"

#include <chrono>

namespace tessaly::host {

Millis SteadyMs() {
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
}

}  // namespace tessaly::host
