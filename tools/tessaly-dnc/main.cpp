// tessaly-dnc: a command-line host for libtessalydnc. Configures the
// library, opens a port (or the built-in simulator's pseudo-terminal), runs
// one export with its dialogs shown on the terminal, and closes the port.
// --demo runs the demo of the README; journal lists a machine's journal,
// remote runs a command on a machine's service through its broker, library
// and compare work with the machine's program library.
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "demo.h"
#include "host.h"
#include "journal_listing.h"
#include "library_commands.h"
#include "options.h"
#include "remote.h"
#include "terminal.h"

namespace {

constexpr int kUsageError = 2;

int RemoteMain(std::span<const std::string> args) {
  using namespace tessaly::host;
  const ParsedRemote parsed = ParseRemote(args, FreshCommandId());
  if (!parsed.request) {
    SayError("tessaly-dnc remote: " + parsed.error + "\ntry: tessaly-dnc remote --help");
    return kUsageError;
  }
  if (parsed.request->help) {
    Write(RemoteUsageText());
    return 0;
  }
  return RunRemote(*parsed.request);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessaly::host;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::span<const std::string> after_first = std::span(args).subspan(args.empty() ? 0 : 1);
  if (!args.empty() && args.front() == "journal") return RunJournal(after_first, std::cout, std::cerr);
  if (!args.empty() && args.front() == "remote") return RemoteMain(after_first);
  if (!args.empty() && args.front() == "library") return RunLibrary(after_first);
  if (!args.empty() && args.front() == "compare") return RunCompare(after_first);
  const ParsedOptions parsed = ParseOptions(args);
  if (!parsed.options) {
    // A machine file's error names its place, as a compiler's does.
    SayError(parsed.in_machine_file ? parsed.error
                                    : "tessaly-dnc: " + parsed.error + "\ntry: tessaly-dnc --help");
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
