// The demo: a sample part program with its setup data goes to the simulated
// controller, the controller's directory is shown, and the program comes
// back into a second directory.
#pragma once

namespace tessaly::host {

// Works in ./tessaly-demo/ (the exchange files go into the current
// directory, as for every host). 0 when every step did what it should, else 1.
int RunDemo(double time_scale);

// The demo's time scale unless --time-scale is given: the library's fixed
// pauses shrink, while its shortest time-out (a quarter of a second between
// ENQ retries, 2.5 s for a reply) still leaves a loaded machine ample time.
inline constexpr double kDemoTimeScale = 0.25;

}  // namespace tessaly::host
