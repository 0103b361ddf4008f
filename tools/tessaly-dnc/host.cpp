#include "host.h"

#include <atomic>
#include <cstdlib>
#include <optional>

#include "platform/stop_signal.h"

#include "answer_source.h"
#include "console_driver.h"
#include "console_text.h"
#include "export_run.h"
#include "session.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

constexpr int kNoDialog = -1;
// A process ended by a signal exits with 128 plus its number, as shells do.
constexpr int kSignalExitBase = 128;

void SayUnusedAnswers(const AnswerSource& answers) {
  if (answers.Unused().empty()) return;
  std::string unused;
  for (const Answer& answer : answers.Unused()) {
    unused += (unused.empty() ? "" : ";") + Printable(Describe(answer));
  }
  Say("note: answers not used: " + unused);
}

}  // namespace

int RunHost(const HostOptions& options) {
  const ExportCommand& command = *FindExport(options.command);
  AnswerSource answers(options.answers.value_or(std::vector<Answer>{}), true);
  std::optional<ConsoleDriver> driver;
  if (options.windows) {
    // Asked for windows, a missing display or backend is said, not skipped.
    setenv("TESSALY_UI", "windowed", 0);
  } else {
    driver.emplace(answers);
    // The console driver turns Ctrl-C and SIGTERM into Cancel; with windows
    // they keep ending the process at once.
    static std::atomic<bool> stop{false};
    platform::StopOnSignals(stop);
  }
  ConfigureLibrary(options);
  std::unique_ptr<OpenLine> line;
  if (!options.port.empty() || options.simulate) {
    line = OpenLine::Open(options);
    if (line == nullptr) return 1;
  }
  const std::optional<int> result = RunExport(options, command, options.arguments);
  line.reset();
  SayUnusedAnswers(answers);
  if (const int signal = platform::StopSignal(); signal != 0) {
    Say("tessaly-dnc: interrupted");
    return kSignalExitBase + signal;
  }
  return command.needs_line && result == kNoDialog ? 1 : 0;
}

}  // namespace tessaly::host
