/*
 * Runs the library commands (release, log, diff) and compare from the terminal, and turns their
 * results into text and an exit status. Read fills a CommandLine, MachineOf loads the machine file
 * and OpenLibrary opens the library it names. Log and Diff then query the library directly, while
 * Release and RunCompare hand it over to a LocalService, which runs a JSON command through the
 * service's own parser and runners. Only compare talks to the controller, so it alone opens the
 * line, and that must happen before its command runs.
 */
#include "library_commands.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "cli/option_table.h"
#include "compared_text.h"
#include "console_text.h"
#include "json_result.h"
#include "login_user.h"
#include "options.h"
#include "program_library/program_files.h"
#include "program_library/text_diff.h"
#include "remote_command.h"
#include "service/command.h"
#include "service/command_runner.h"
#include "service/library_runner.h"
#include "service/machine_config.h"
#include "service/names.h"
#include "service/utc_time.h"
#include "session.h"
#include "steady_clock.h"
#include "stop_signal.h"
#include "terminal.h"
#include "tessalydnc.h"

namespace tessaly::host {

namespace {

namespace lib = program_library;
using nlohmann::json;

// Scripts rely on these: 1 means only that a comparison found a difference, so it must not be used
// for errors. A refused command line or machine file is 2, and work that was attempted and failed
// is 3.
constexpr int kDone = 0;
constexpr int kDiffers = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;
// More versions than a person reads at once; the git command shows all.
constexpr std::size_t kLongestLog = 1000;

struct CommandLine {
  std::string machine_file;
  std::string message;
  std::string time_scale;  // compare: passed on as the exports' --time-scale
  bool help = false;
  // For library the first word is the action, so its program is words[1]; for compare each word is
  // a program, or the single word all.
  std::vector<std::string> words;
};

// Which option a command takes besides --machine and --help, so that library refuses --time-scale
// and compare refuses --message.
enum class Extra { kMessage, kTimeScale };

// The handlers write through a reference to `line`, which must outlive the returned vector.
std::vector<cli::OptionSpec> Options(CommandLine& line, Extra extra) {
  std::vector<cli::OptionSpec> options = {
      {"--machine", "FILE", "the machine's TOML file, which names its library",
       [&line](std::string_view v) {
         line.machine_file = std::string(v);
         return !v.empty();
       }},
      {"--help", "", "show this text", [&line](std::string_view) { return line.help = true; }, "-h", true},
  };
  if (extra == Extra::kMessage) {
    // An empty TEXT is accepted and later counts as no message, unlike an empty FILE or F, which
    // is refused.
    options.push_back({"--message", "TEXT", "release: the release's own words, kept in its commit",
                       [&line](std::string_view v) {
                         line.message = std::string(v);
                         return true;
                       }});
  } else {
    options.push_back({"--time-scale", "F", "scale the library's time-outs, pauses (default 1)",
                       [&line](std::string_view v) {
                         line.time_scale = std::string(v);
                         return !v.empty();
                       }});
  }
  return options;
}

// Options before, between and after the words.
std::optional<std::string> Parse(std::span<const cli::OptionSpec> options, std::span<const std::string> args,
                                 std::vector<std::string>& words) {
  // cli::Parse stops at the first word, so each pass moves that word to `words` and parses what
  // follows it again. With "release --machine m.toml O0042" the first pass takes release, the
  // second reads --machine and takes O0042, and the third finds nothing left. A pass that goes on
  // drops at least one word, which ends the loop.
  std::vector<std::string> rest(args.begin(), args.end());
  while (true) {
    cli::ParseResult parsed = cli::Parse(options, rest, cli::Words::kAfterOptions);
    if (!parsed.error.empty()) return parsed.error;
    if (parsed.words.empty()) return std::nullopt;
    words.push_back(parsed.words.front());
    rest.assign(parsed.words.begin() + 1, parsed.words.end());
  }
}

// Returns the status so that callers can report and leave in one statement. `why` is printed as it
// is: callers put text from the user through Printable first.
int Usage(std::string_view command, const std::string& why) {
  SayError("tessaly-dnc " + std::string(command) + ": " + why + "\ntry: tessaly-dnc " + std::string(command) +
           " --help");
  return kUsage;
}

// The command line into `line`; the exit status when nothing is left to
// do (a usage error, or the usage shown for --help).
std::optional<int> Read(std::string_view command, Extra extra, std::span<const std::string> args, CommandLine& line,
                        std::string (*usage)()) {
  // `line` is filled through these handlers while Parse runs, so `line.help` has its value only
  // after it.
  const std::vector<cli::OptionSpec> options = Options(line, extra);
  if (const std::optional<std::string> error = Parse(options, args, line.words)) return Usage(command, *error);
  if (!line.help) return std::nullopt;
  Write(usage());
  return kDone;
}

// Reasons can carry text from files or the controller, so the whole of `why` goes through
// Printable here and callers pass it raw.
int Failed(std::string_view command, const std::string& why) {
  SayError("tessaly-dnc " + std::string(command) + ": " + Printable(why));
  return kFailed;
}

// The machine's file, which names a library; nothing after saying why not.
std::optional<service::MachineConfig> MachineOf(std::string_view command, const CommandLine& line) {
  if (line.machine_file.empty()) {
    Usage(command, "give the machine's --machine FILE");
    return std::nullopt;
  }
  const service::LoadedConfig<service::MachineConfig> loaded = service::LoadMachineConfig(line.machine_file);
  if (!loaded.config) {
    SayError(loaded.error);
    return std::nullopt;
  }
  if (loaded.config->library.empty()) {
    Usage(command, Printable(line.machine_file) + " names no program library: add library = \"DIR\" to it");
    return std::nullopt;
  }
  return loaded.config;
}

// Null on failure, with the reason in `error`; callers report it through Failed.
std::unique_ptr<lib::ProgramLibrary> OpenLibrary(const service::MachineConfig& machine, std::string& error) {
  return lib::ProgramLibrary::Open(machine.library, machine.machine, "tessaly-dnc", error);
}


// The service's runners on this terminal: a command built as the MES would
// send it, refused as the service refuses it, run as the service runs it.
class LocalService {
 public:
  // The callback captures `this`, so a LocalService must stay where it was built. It also uses
  // library_runner_, which does not exist yet at this point, so it may be called only once
  // construction is over, as it is during Run.
  LocalService(const service::MachineConfig& machine, std::unique_ptr<lib::ProgramLibrary> library)
      : runner_(service::LibraryFilesOf(machine), {[this] { CancelWhenStopped(); }, {}, {}, SteadyMs}),
        library_runner_(runner_, machine, std::move(library)) {}

  // The result, or nothing after saying why the command was refused.
  std::optional<service::CommandResult> Run(std::string_view command, json payload) {
    // Set here and not by the callers, so each run has its own id and an "id" already in the
    // payload is replaced.
    payload["id"] = FreshCommandId();
    // What it commits is the terminal's user's, as the console's are its login's.
    if (const std::string user = LoginUser(); !user.empty()) payload["user"] = user;
    // The payload is turned into text and parsed again on purpose: that takes it through the same
    // checks as a command that arrives as a message.
    const service::ParsedCommand parsed = service::ParseCommand(payload.dump());
    if (!parsed.command) {
      Usage(command, parsed.reason);
      return std::nullopt;
    }
    // Ctrl-C or SIGTERM wakes the library's wait, and the command is
    // cancelled as the Cancel button does.
    DncAddWaitDescriptor(StopDescriptor());
    service::CommandResult result = library_runner_.Run(*parsed.command);
    DncRemoveWaitDescriptor(StopDescriptor());
    return result;
  }

 private:
  void CancelWhenStopped() {
    // Clear first, then look. A signal that lands between the two is still seen by StopSignal();
    // the other way round, its wake-up could be cleared after the check and the command would run
    // on. Waking without a signal cancels nothing.
    ClearStopDescriptor();
    if (StopSignal() != 0) library_runner_.Cancel();
  }

  // Declared before library_runner_, which is constructed from it; members are built in this order
  // and destroyed in reverse.
  service::CommandRunner runner_;
  service::LibraryRunner library_runner_;
};

int Release(const CommandLine& line) {
  // Two words are the action and its program.
  if (line.words.size() != 2) return Usage("library", "release takes one program: library release O0042");
  const std::optional<service::MachineConfig> machine = MachineOf("library", line);
  if (!machine) return kUsage;
  std::string error;
  std::unique_ptr<lib::ProgramLibrary> library = OpenLibrary(*machine, error);
  if (library == nullptr) return Failed("library", error);
  // The library moves into the LocalService, so `library` is null from here on.
  LocalService local(*machine, std::move(library));
  json release = {{"op", "Release"}, {"program", line.words[1]}};
  // The key is left out when there is no message, so the command does not carry an empty one.
  if (!line.message.empty()) release["message"] = line.message;
  const std::optional<service::CommandResult> result = local.Run("library", std::move(release));
  if (!result) return kUsage;
  if (result->outcome != ExportOutcome::kCompleted) return Failed("library", result->reason);
  // front() needs a completed Release to hold at least one program result; its commit is what the
  // line ends with.
  Say("released " + Printable(line.words[1]) + " for " + Printable(machine->machine) + ": " +
      result->programs.front().commit);
  return kDone;
}

// "3f2a9c1e4b  2027-01-04T09:12:30Z  released  paula  Released O0042 for press07  (Release c-1842)"
void WriteEntry(const lib::HistoryEntry& entry) {
  std::string line = ShortCommit(entry.commit) + "  " + service::IsoUtc(entry.time) + "  " +
                     (entry.released ? "released" : "machine ") + "  " + Printable(entry.author) + "  " +
                     Printable(entry.note.subject);
  // The brackets appear only when the note names an op, and the id only when it has one: "(Release
  // c-1842)", "(Release)" or nothing.
  if (!entry.note.op.empty()) {
    line += "  (" + Printable(entry.note.op) +
            (entry.note.command_id.empty() ? "" : " " + Printable(entry.note.command_id)) + ")";
  }
  Say(line);
}

// Puts the offending name, made printable, in front of the reason, ready for Usage.
std::optional<std::string> ProgramProblem(const std::string& program) {
  if (const std::optional<std::string> problem = service::ProgramNameProblem(program)) {
    return Printable(program) + ": " + *problem;
  }
  return std::nullopt;
}

int Log(const CommandLine& line) {
  if (line.words.size() > 2) return Usage("library", "log takes at most one program: library log [O0042]");
  // An empty program asks for the history of the whole machine; `file` below is then empty too.
  const std::string program = line.words.size() == 2 ? line.words[1] : "";
  if (!program.empty()) {
    // The name is checked before it is made into a file name, and before the machine file is read.
    if (const std::optional<std::string> problem = ProgramProblem(program)) return Usage("library", *problem);
  }
  const std::optional<service::MachineConfig> machine = MachineOf("library", line);
  if (!machine) return kUsage;
  std::string error;
  const std::unique_ptr<lib::ProgramLibrary> library = OpenLibrary(*machine, error);
  if (library == nullptr) return Failed("library", error);
  const std::string file = program.empty() ? "" : lib::ProgramFileName(service::LibraryFilesOf(*machine), program);
  const auto history = library->History(program, file, kLongestLog, error);
  if (!history) return Failed("library", error);
  // An empty history prints nothing and still counts as done.
  for (const lib::HistoryEntry& entry : *history) WriteEntry(entry);
  return kDone;
}

int Diff(const CommandLine& line) {
  if (line.words.size() < 2 || line.words.size() > 4) {
    return Usage("library", "diff takes a program and up to two revisions: library diff O0042 [OLD [NEW]]");
  }
  const std::string& program = line.words[1];
  if (const std::optional<std::string> problem = ProgramProblem(program)) return Usage("library", *problem);
  // Missing revisions fall back from the right: "diff O0042" sets released against machine, "diff
  // O0042 v1" sets v1 against machine, and only a fourth word replaces the machine's side.
  const std::string old_revision = line.words.size() > 2 ? line.words[2] : lib::kReleased;
  const std::string new_revision = line.words.size() > 3 ? line.words[3] : lib::kOnMachine;
  const std::optional<service::MachineConfig> machine = MachineOf("library", line);
  if (!machine) return kUsage;
  std::string error;
  const std::unique_ptr<lib::ProgramLibrary> library = OpenLibrary(*machine, error);
  if (library == nullptr) return Failed("library", error);
  const std::string file = lib::ProgramFileName(service::LibraryFilesOf(*machine), program);
  // A revision that cannot be read is a failure with status 3, so it is not mistaken for a
  // difference.
  const std::optional<lib::Found> old_version = library->Read(file, old_revision, error);
  if (!old_version) return Failed("library", error);
  const std::optional<lib::Found> new_version = library->Read(file, new_revision, error);
  if (!new_version) return Failed("library", error);
  // The revision in front of the path tells the two sides apart in the diff's header, since both
  // are the same file.
  const lib::TextDiff diff =
      lib::DiffTexts(old_version->text, new_version->text, old_revision + "/" + library->PathOf(file),
                     new_revision + "/" + library->PathOf(file), SIZE_MAX);
  if (diff.identical) return kDone;
  WriteDiff(diff.unified);
  return kDiffers;
}


}  // namespace

std::string LibraryUsageText() {
  // Exists only for Options to bind to; its handlers are not run for the help text.
  CommandLine unused;
  return "usage: tessaly-dnc library release --machine FILE PROGRAM [--message TEXT]\n"
         "       tessaly-dnc library log --machine FILE [PROGRAM]\n"
         "       tessaly-dnc library diff --machine FILE PROGRAM [OLD [NEW]]\n"
         "The machine's program library, the git repository its file names (library =\n"
         "\"DIR\"): release commits the program directory's PROGRAM and its setup files to\n"
         "main, in the machine's folder; log lists the released versions and those that\n"
         "went to or came from the machine, newest first; diff shows OLD against NEW\n"
         "(revisions: released, machine, a tag or a commit id; by default the released\n"
         "version against the machine's).\n\n"
         "options:\n" +
         cli::OptionLines(Options(unused, Extra::kMessage), 18) +
         "\nexit status: 0 done (diff: the same), 1 diff: they differ, 2 a usage error or a\n"
         "machine file that is refused or names no library, 3 it failed\n";
}

int RunLibrary(std::span<const std::string> args) {
  CommandLine line;
  if (const std::optional<int> ended = Read("library", Extra::kMessage, args, line, LibraryUsageText)) return *ended;
  const std::string action = line.words.empty() ? "" : line.words.front();
  // Tested before the action is chosen, so a message given to log or diff is refused instead of
  // being silently dropped.
  if (action != "release" && !line.message.empty()) return Usage("library", "--message goes with release");
  if (action == "release") return Release(line);
  if (action == "log") return Log(line);
  if (action == "diff") return Diff(line);
  return Usage("library", action.empty() ? "say release, log or diff"
                                         : Printable(action) + ": not release, log or diff");
}

std::string CompareUsageText() {
  CommandLine unused;
  return "usage: tessaly-dnc compare --machine FILE [--time-scale F] PROGRAM... | all\n"
         "Receives the programs from the controller, through the machine file's port,\n"
         "into a scratch directory (never the program directory) and compares each with\n"
         "its released version in the machine's program library: identical, differs\n"
         "(with the diff), not released, or not on the machine. A program changed at the\n"
         "controller is committed on the machine's branch. all: every program on the\n"
         "controller and every program released for the machine.\n\n"
         "options:\n" +
         cli::OptionLines(Options(unused, Extra::kTimeScale), 18) +
         "\nexit status: 0 all identical, 1 one differs or is missing on one side, 2 a usage\n"
         "error or a machine file that is refused or names no library, 3 the compare\n"
         "failed\n";
}

int RunCompare(std::span<const std::string> args) {
  CommandLine line;
  if (const std::optional<int> ended = Read("compare", Extra::kTimeScale, args, line, CompareUsageText)) return *ended;
  if (line.words.empty()) return Usage("compare", "name the programs to compare, or all");
  // all has its special meaning only when it stands alone; in "all O0042" it is taken as a program
  // name like the other.
  const bool all = line.words.size() == 1 && line.words.front() == "all";
  // The command takes either the string "all" or an array of names, such as ["O0042","O0043"].
  const json programs = all ? json("all") : json(line.words);
  const std::optional<service::MachineConfig> machine = MachineOf("compare", line);
  if (!machine) return kUsage;
  // The line as --machine opens it for an export.
  std::vector<std::string> host_args = {"--machine", line.machine_file};
  // F is passed on unread; ParseOptions judges it, and its error is reported as a usage error of
  // compare.
  if (!line.time_scale.empty()) host_args.insert(host_args.end(), {"--time-scale", line.time_scale});
  host_args.emplace_back("ReceiveProgramAndSetup");
  const ParsedOptions host = ParseOptions(host_args);
  if (!host.options) return Usage("compare", host.error);
  std::string error;
  std::unique_ptr<lib::ProgramLibrary> library = OpenLibrary(*machine, error);
  if (library == nullptr) return Failed("compare", error);
  // Comes before the line is opened and the command runs, because CancelWhenStopped learns of
  // Ctrl-C only through StopSignal().
  CatchStopSignals();
  if (!ConfigureLibrary(*host.options)) return kFailed;
  // Not used again by name, but it has to live through the run below. Being declared before
  // `local`, it is also destroyed after it.
  const std::unique_ptr<OpenLine> open = OpenLine::Open(*host.options);
  if (open == nullptr) return kFailed;
  LocalService local(*machine, std::move(library));
  const std::optional<service::CommandResult> result =
      local.Run("compare", {{"op", "CompareProgram"}, {"programs", programs}});
  if (!result) return kUsage;
  // If the command did not complete, only its reason is shown; program results it may hold are not
  // written.
  if (result->outcome != ExportOutcome::kCompleted) return Failed("compare", result->reason);
  bool identical = true;
  bool failed = false;
  for (const service::ProgramResult& program : result->programs) {
    // No value means this program could not be compared, false that it differs or is missing on
    // one side. The call stands in a statement of its own so that each program is written even
    // after an earlier one failed.
    const std::optional<bool> same = WriteCompared(program, machine->machine);
    failed = failed || !same;
    identical = identical && same.value_or(false);
  }
  // A completed compare can still carry a reason; it is shown as a remark and does not change the
  // exit status.
  if (!result->reason.empty()) SayError("tessaly-dnc compare: " + Printable(result->reason));
  // Failure outranks difference: with one program identical, one different and one that failed,
  // the status is 3, not 1.
  if (failed) return kFailed;
  return identical ? kDone : kDiffers;
}

}  // namespace tessaly::host
