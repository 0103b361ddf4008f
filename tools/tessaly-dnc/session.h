// The host's calls around an export: the library's configuration and the
// line (a port, or the simulator on a pseudo-terminal).
#pragma once

#include <memory>

#include "options.h"
#include "simulated_line.h"

namespace tessaly::host {

// Time scale and drive map, GetCurrentWorkingDirectory (or
// DncSetWorkingDirectory for --work-dir), then SetupConfig. False, after
// saying why, when the working directory given is none.
bool ConfigureLibrary(const HostOptions& options);

// The open line: fOpenComm succeeded. Closing it calls fCloseComm and stops
// the simulator, when one runs behind it.
class OpenLine {
 public:
  // Opens `options.port`, or starts the simulator and opens its end; nothing
  // (after saying why) when that failed.
  static std::unique_ptr<OpenLine> Open(const HostOptions& options);
  ~OpenLine();
  OpenLine(const OpenLine&) = delete;
  OpenLine& operator=(const OpenLine&) = delete;

 private:
  explicit OpenLine(std::unique_ptr<SimulatedLine> simulator);
  std::unique_ptr<SimulatedLine> simulator_;
};

}  // namespace tessaly::host
