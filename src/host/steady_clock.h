// The host's own clock for the figures it shows (a transfer's rate and the
// time left): milliseconds of a steady clock, which no change of the
// system's time moves.
#pragma once

#include <cstdint>

namespace tessaly::host {

using Millis = std::int64_t;

Millis SteadyMs();

}  // namespace tessaly::host
