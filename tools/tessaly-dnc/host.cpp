#include "host.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <set>

#include "platform/stop_signal.h"

#include "answer_source.h"
#include "console_driver.h"
#include "console_text.h"
#include "export_run.h"
#include "outcome.h"
#include "platform/dos_file.h"
#include "platform/file_check.h"
#include "port_doctor.h"
#include "program_check.h"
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

ProgressMode ModeFor(const HostOptions& options) {
  if (options.verbose) return ProgressMode::kVerbose;
  return OutputIsTerminal() ? ProgressMode::kInPlace : ProgressMode::kLines;
}

// The files the library may have failed on, and what the system says about
// each: the programs of the run (read when sending, written when receiving)
// and the exchange files.
class FileReasons {
 public:
  explicit FileReasons(const HostOptions& options) : options_(options) {}

  // The file messages, and a receive that failed (a full disk shows so);
  // only the files with a problem are named.
  std::vector<std::string> operator()(const std::string& message,
                                      const ConsoleDriver& driver) const {
    if (!message.starts_with("Can not ") && message != "Data Not Received") return {};
    std::vector<std::string> reasons;
    const auto check = [&reasons](const std::string& path, bool must_exist) {
      const bool exists = platform::PathExists(path);
      std::optional<std::string> problem =
          must_exist || exists ? platform::ReadProblem(path) : std::nullopt;
      if (!problem && !must_exist) problem = platform::WriteProblem(path);
      if (problem) reasons.push_back(path + ": " + *problem);
    };
    // A program is sent from its file; anything else reads or writes it and
    // its setup files, which may not be there yet.
    const bool sending = options_.command == "SendProgramAndSetup";
    for (const std::string& name : Programs(driver)) {
      check(ProgramPath(options_, name), sending);
      if (sending) continue;
      for (const std::string& path : SetupPaths(options_, name)) check(path, false);
    }
    for (const std::string& path : ExchangeFiles(options_)) check(path, false);
    return reasons;
  }

 private:
  // The transfer's names and the program given to the export.
  std::set<std::string> Programs(const ConsoleDriver& driver) const {
    std::set<std::string> names = driver.Programs();
    const bool names_program = options_.command == "SendProgramAndSetup" ||
                               options_.command == "EditSetup";
    if (names_program) names.insert(options_.arguments.front());
    return names;
  }

  const HostOptions& options_;
};

// The terminal's driver: the status line, the program sizes, the reasons
// next to file messages.
ConsoleDriver::Setup DriverSetup(const HostOptions& options) {
  ConsoleDriver::Setup setup;
  setup.progress = ModeFor(options);
  setup.total_of = [&options](const CommView& view, const ConsoleDriver& driver) {
    return TransferTotal(options, view, driver);
  };
  setup.error_details = FileReasons(options);
  return setup;
}

// Nothing when the program may go on the line; else why not, said.
bool ProgramMayBeSent(const HostOptions& options, Outcome& outcome) {
  if (options.force || options.command != "SendProgramAndSetup") return true;
  const std::string path = ProgramPath(options, options.arguments.front());
  ProgramCheck check;
  // Unreadable: the library says so, and why is added to its message.
  if (!ReadPieces(path, [&check](std::string_view piece) { check.Look(piece); })) return true;
  const std::optional<std::string> problem = check.Problem();
  if (!problem) return true;
  outcome.Error(Printable(path) + " " + *problem + ": not sent (--force sends it anyway)");
  return false;
}

}  // namespace

int RunHost(const HostOptions& options) {
  if (IsPortTool(options.command)) return RunPortTool(options);
  const ExportCommand& command = *FindExport(options.command);
  Outcome outcome;
  if (!ProgramMayBeSent(options, outcome)) {
    SayError("tessaly-dnc: " + outcome.LastError());
    return outcome.Status();
  }
  AnswerSource answers(options.answers.value_or(std::vector<Answer>{}), true);
  std::optional<ConsoleDriver> driver;
  if (options.windows) {
    // Asked for windows, a missing display or backend is said, not skipped.
    setenv("TESSALY_UI", "windowed", 0);
  } else {
    driver.emplace(answers, outcome, DriverSetup(options));
    // The console driver turns Ctrl-C and SIGTERM into Cancel; with windows
    // they keep ending the process at once.
    static std::atomic<bool> stop{false};
    platform::StopOnSignals(stop);
  }
  if (!ConfigureLibrary(options)) return kExitUsage;
  std::unique_ptr<OpenLine> line;
  if (!options.port.empty() || options.simulate) {
    line = OpenLine::Open(options);
    if (line == nullptr) return kExitNoPort;
  }
  const std::optional<int> result =
      RunExport(options, command, options.arguments, driver ? &*driver : nullptr);
  line.reset();
  SayUnusedAnswers(answers);
  if (const int signal = platform::StopSignal(); signal != 0) {
    SayError("tessaly-dnc: interrupted");
    return kSignalExitBase + signal;
  }
  if (command.needs_line && result == kNoDialog) return kExitNoPort;
  if (!outcome.LastError().empty()) SayError("tessaly-dnc: " + outcome.LastError());
  return outcome.Status();
}

}  // namespace tessaly::host
