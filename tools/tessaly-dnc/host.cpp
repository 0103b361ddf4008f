#include "host.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <set>

#include "answer_source.h"
#include "console_driver.h"
#include "console_text.h"
#include "export_run.h"
#include "file_check.h"
#include "exit_report.h"
#include "json_result.h"
#include "local_paths.h"
#include "port_doctor.h"
#include "program_check.h"
#include "session.h"
#include "stop_signal.h"
#include "terminal.h"
#include "tessalydnc_ids.h"

namespace tessaly::host {

namespace {

constexpr int kNoDialog = -1;
// What DncResultMessageCode gives for a message without a number.
constexpr int kNoErrorNumber = -1;
// A process ended by a signal exits with 128 plus its number, as shells do.
constexpr int kSignalExitBase = 128;

void SayUnusedAnswers(const AnswerSource& answers) {
  if (answers.Unused().empty()) return;
  std::string unused;
  for (const Answer& answer : answers.Unused()) {
    if (!unused.empty()) unused += ';';
    unused += Printable(Describe(answer));
  }
  Say("note: answers not used: " + unused);
}

ProgressMode ModeFor(const HostOptions& options) {
  if (options.verbose) return ProgressMode::kVerbose;
  return OutputIsTerminal() ? ProgressMode::kInPlace : ProgressMode::kLines;
}

// Whether the export may use drive `letter`: a copy to the floppy the one it
// names, a copy from it both (its dialog can switch drives), others none.
bool UsesDrive(const HostOptions& options, char letter) {
  if (options.command == "RenameFromVeldaii") return letter == 'A' || letter == 'B';
  if (options.command != "RenameToVeldaii") return false;
  const std::string& drive = options.arguments[2];
  int index = 0;
  std::from_chars(drive.data(), drive.data() + drive.size(), index);
  return letter == (index == 0 ? 'A' : 'B');
}

// The files the library may have failed on, and what the system says about
// each: the programs and job schedules of the run (read when sending,
// written when receiving or editing), the floppy copy's files and the
// exchange files.
class FileReasons {
 public:
  explicit FileReasons(const HostOptions& options)
      : options_(options), files_(FilesOf(options)) {}

  // The file messages, and a receive that failed (a full disk shows so);
  // only the files with a problem are named, by their path on this machine.
  // `met` are the names the run met besides the one given to the export.
  std::vector<std::string> operator()(const LibraryMessage& message,
                                      std::set<std::string> met) const {
    if (!IsAboutFiles(message)) return {};
    std::vector<std::string> reasons;
    const auto check = [&reasons](const std::string& library_path, bool must_exist) {
      const std::string path = NativePath(library_path);
      const bool exists = PathExists(path);
      std::optional<std::string> problem =
          must_exist || exists ? ReadProblem(path) : std::nullopt;
      if (!problem && !must_exist) problem = WriteProblem(path);
      if (problem) reasons.push_back(path + ": " + *problem);
    };
    // A program is sent from its file; anything else reads or writes it and
    // its setup files, which may not be there yet.
    const bool sending = options_.command == "SendProgramAndSetup";
    const bool names_program = sending || options_.command == "EditSetup";
    if (names_program) met.insert(options_.arguments.front());
    for (const std::string& name : met) {
      if (name.starts_with('J')) {
        check(SchedulePath(files_, name), false);
        continue;
      }
      check(ProgramPath(files_, name), sending);
      if (sending) continue;
      for (const std::string& path : SetupPaths(files_, name)) check(path, false);
    }
    if (options_.command == "RenameToVeldaii") {
      check(options_.arguments[0], true);
      check(FloppyTarget(), false);
    }
    for (const std::string& path : ExchangeFiles(files_)) check(path, false);
    return reasons;
  }

 private:
  // The table's file errors and a failed receive; a floppy copy's own
  // errors, which have no number, are all files that did not open.
  bool IsAboutFiles(const LibraryMessage& message) const {
    switch (message.code) {
      case DNC_ERROR_CAN_NOT_OPEN_FILE:
      case DNC_ERROR_CAN_NOT_READ_FILE:
      case DNC_ERROR_CAN_NOT_CLOSE_FILE:
      case DNC_ERROR_DATA_NOT_RECEIVED:
        return true;
      case kNoErrorNumber:
        return UsesDrive(options_, 'A') || UsesDrive(options_, 'B');
      default:
        return false;
    }
  }

  std::string FloppyTarget() const {
    return std::string(UsesDrive(options_, 'A') ? "A:\\" : "B:\\") + options_.arguments[1] +
           ".NCP";
  }

  const HostOptions& options_;
  LibraryFiles files_;
};

// After the controller broke a send off with EOT, the reason it gives for
// nothing else: its memory is full. The library says only "Data Not Sent".
class RefusalNote {
 public:
  explicit RefusalNote(const HostOptions& options) : options_(options) {}

  std::optional<std::string> operator()(const LibraryMessage& message) {
    if (options_.command != "SendProgramAndSetup") return std::nullopt;
    if (message.code == DNC_ERROR_CNC_EOT_RESPONSE) refused_ = true;
    if (message.code != DNC_ERROR_DATA_NOT_SENT || !refused_) return std::nullopt;
    const std::string& name = options_.arguments.front();
    return RefusedForMemory(name, TooLargeForController(FilesOf(options_), name));
  }

 private:
  const HostOptions& options_;
  bool refused_ = false;
};

// What the host adds to an error message: the reasons of the files it may
// be about, and what a refusal of the controller may mean.
auto ErrorNotes(const HostOptions& options) {
  return [reasons = FileReasons(options), refusal = RefusalNote(options)](
             const LibraryMessage& message, std::set<std::string> met) mutable {
    std::vector<std::string> details = reasons(message, std::move(met));
    if (std::optional<std::string> note = refusal(message)) details.push_back(std::move(*note));
    return details;
  };
}

// The terminal's driver: the status line, the program sizes, the reasons
// next to file messages.
ConsoleDriver::Setup DriverSetup(const HostOptions& options) {
  ConsoleDriver::Setup setup;
  setup.progress = ModeFor(options);
  setup.measure_of = [&options](const CommView& view, const ConsoleDriver& driver) {
    return MeasureStep(FilesOf(options), view, driver);
  };
  setup.error_details = [notes = ErrorNotes(options)](const LibraryMessage& message,
                                                      const ConsoleDriver& driver) mutable {
    return notes(message, driver.Programs());
  };
  return setup;
}

// Nothing when the program may go on the line; else why not, said.
bool ProgramMayBeSent(const HostOptions& options, ExitReport& report) {
  if (options.force || options.command != "SendProgramAndSetup") return true;
  const std::string path = ProgramPath(FilesOf(options), options.arguments.front());
  ProgramCheck check;
  // Unreadable: the library says so, and why is added to its message.
  if (!ReadPieces(path, [&check](std::string_view piece) { check.Look(piece); })) return true;
  const std::optional<std::string> problem = check.Problem();
  if (!problem) return true;
  report.Error(Printable(path) + " " + *problem + ": not sent (--force sends it anyway)");
  return false;
}

// The directory that holds the files a prefix of the library names:
// "parts/" is parts/, "recv" (which makes recvO0042.NC) the current one.
std::string DirectoryOfPrefix(const std::string& prefix) {
  const std::size_t slash = prefix.rfind('/');
  return slash == std::string::npos ? "./" : prefix.substr(0, slash + 1);
}

// The directories given by options that the export reads or writes, each
// with the option that gave it.
std::vector<std::pair<std::string, std::string>> DirectoriesUsed(const HostOptions& options) {
  static const std::set<std::string> kProgramExports = {
      "SendProgramAndSetup", "ReceiveProgramAndSetup", "EditSetup", "RenameFromVeldaii"};
  static const std::set<std::string> kJobExports = {"EditJobSchedule", "SendJobSchedule",
                                                    "ReceiveJobSchedule"};
  std::vector<std::pair<std::string, std::string>> used;
  if (kProgramExports.contains(options.command)) {
    used.emplace_back("--program-dir " + options.program_dir, options.program_dir);
  }
  if (kJobExports.contains(options.command)) {
    used.emplace_back("--job-dir " + options.job_dir, options.job_dir);
  }
  for (const DriveRoot& drive : options.drives) {
    if (!UsesDrive(options, drive.letter)) continue;
    used.emplace_back("--drive " + std::string(1, drive.letter) + "=" + drive.directory,
                      drive.directory);
  }
  return used;
}

// Nothing when every directory the export needs is there; else which is
// not, said before the export could lose a person's typing on it.
bool DirectoriesThere(const HostOptions& options, ExitReport& report) {
  for (const auto& [option, prefix] : DirectoriesUsed(options)) {
    const std::string directory = DirectoryOfPrefix(prefix);
    if (IsDirectory(directory)) continue;
    const std::string shown = Printable(directory);
    const std::string which = directory == prefix ? "" : " " + shown;
    // "jobs/" of a file named jobs is not there; "jobs" is.
    const bool taken = PathExists(directory.substr(0, directory.size() - 1));
    report.Error(Printable(option) + (taken
                                           ? ": not a directory" + which
                                           : ": no such directory" + which + "; mkdir -p " +
                                                 shown + " makes it"));
    return false;
  }
  return true;
}

// --json: the result on standard output.
class JsonReport {
 public:
  explicit JsonReport(const HostOptions& options) : options_(options) {
    if (options.json) SendLinesToStandardError();
  }

  void Refused(const std::string& reason) const {
    if (options_.json) WriteResult(ToJson(RefusedResult(options_.command, reason)));
  }

  // A send names its one program, the file it went from.
  void Ran() const {
    if (!options_.json) return;
    ExportResult result = ReadExportResult(options_.command);
    if (options_.command == "SendProgramAndSetup") {
      result.programs.push_back(
          SentProgram(FilesOf(options_), options_.arguments.front(), result.outcome));
    }
    WriteResult(ToJson(result));
  }

 private:
  const HostOptions& options_;
};

}  // namespace

void SayLastError(const ExitReport& report) {
  std::string text = "tessaly-dnc: ";
  for (const char c : report.LastError()) {
    text += c;
    if (c == '\n') text += "  ";
  }
  SayError(text);
}

int RunHost(const HostOptions& options) {
  if (IsPortTool(options.command)) return RunPortTool(options);
  const ExportCommand& command = *FindExport(options.command);
  const JsonReport json(options);
  ExitReport report;
  if (!ProgramMayBeSent(options, report) || !DirectoriesThere(options, report)) {
    SayLastError(report);
    json.Refused(report.LastError());
    return report.Status();
  }
  AnswerSource answers(options.answers.value_or(std::vector<Answer>{}), true);
  std::optional<ConsoleDriver> driver;
  if (options.windows) {
    // Asked for windows, a missing display or backend is said, not skipped.
    setenv("TESSALY_UI", "windowed", 0);
  } else {
    driver.emplace(answers, report, DriverSetup(options));
    // The console driver turns Ctrl-C and SIGTERM into Cancel; with windows
    // they keep ending the process at once.
    CatchStopSignals();
  }
  if (!ConfigureLibrary(options)) {
    json.Refused("--work-dir " + options.work_dir + ": no such directory");
    return kExitUsage;
  }
  std::unique_ptr<OpenLine> line;
  if (!options.port.empty() || options.simulate) {
    line = OpenLine::Open(options);
    if (line == nullptr) {
      json.Refused(std::string("the port did not open: ") + DncPortError());
      return kExitNoPort;
    }
  }
  const std::optional<int> result =
      RunExport(FilesOf(options), command, options.arguments, driver ? &*driver : nullptr);
  // The windows answer to a person; what they showed is in the library's record.
  if (!driver) {
    TakeShownMessages(report, [notes = ErrorNotes(options)](const LibraryMessage& message) mutable {
      return notes(message, {});
    });
  }
  json.Ran();
  line.reset();
  SayUnusedAnswers(answers);
  if (const int signal = StopSignal(); signal != 0) {
    SayError("tessaly-dnc: interrupted");
    return kSignalExitBase + signal;
  }
  if (command.needs_line && result == kNoDialog) return kExitNoPort;
  if (!report.LastError().empty()) SayLastError(report);
  return report.Status();
}

}  // namespace tessaly::host
