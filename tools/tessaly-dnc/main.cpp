// tessaly-dnc: a command-line host for libtessalydnc. Configures the
// library, opens a port (or the built-in simulator's pseudo-terminal), runs
// one export with its dialogs shown on the terminal, and closes the port.
// --demo runs the demo of the README.
#include <string>
#include <vector>

#include "demo.h"
#include "host.h"
#include "options.h"
#include "terminal.h"

namespace {

constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  using namespace tessaly::host;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParsedOptions parsed = ParseOptions(args);
  if (!parsed.options) {
    SayError("tessaly-dnc: " + parsed.error + "\ntry: tessaly-dnc --help");
    return kUsageError;
  }
  const HostOptions& options = *parsed.options;
  if (options.help) {
    Write(UsageText());
    return 0;
  }
  if (options.version) {
    Say("tessaly-dnc " TESSALY_VERSION);
    return 0;
  }
  if (options.demo) {
    return RunDemo(options.time_scale.value_or(kDemoTimeScale));
  }
  return RunHost(options);
}
