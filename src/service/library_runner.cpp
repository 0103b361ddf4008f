/*
 * Puts a program library around the runner that talks to the machine. Run sends each command down
 * one path: a release touches only files and the library, a compare receives into a scratch
 * directory and is checked against the released programs, a send of a revision first fetches that
 * revision, and the rest go straight to the line. Programs sent or received are then committed by
 * Record, using the machine's program directory. A library fault after a transfer is added to the
 * reason and leaves the outcome alone, because the transfer itself took place.
 */
#include "service/library_runner.h"

#include <algorithm>
#include <filesystem>

#include "files.h"
#include "host/json_result.h"
#include "program_library/comparison.h"
#include "program_library/program_files.h"
#include "service/command_runner.h"
#include "service/names.h"
#include "service/payloads.h"
#include "tessalydnc.h"

namespace tessaly::service {

namespace {

namespace lib = program_library;

// Where a compare receives, inside the machine's work directory, which the
// service holds for itself: made empty for each compare and removed after.
constexpr const char* kScratch = "compare.tmp/";

// Leaves id, op, user and times unset; those come from Stamped.
CommandResult Ended(ExportOutcome outcome, std::string reason) {
  CommandResult result;
  result.outcome = outcome;
  result.reason = std::move(reason);
  return result;
}

// A plain send or receive is not among these: without a library it still runs, and Record leaves
// it unrecorded.
bool NeedsLibrary(const Command& command) {
  const auto* send = std::get_if<SendProgramFields>(&command.fields);
  return command.op == Op::kRelease || command.op == Op::kCompareProgram || (send != nullptr && send->revision);
}

// The library's program directory is `directory` while this lives, then
// the machine's again.
class ProgramDirectoryAs {
 public:
  ProgramDirectoryAs(const MachineConfig& machine, const std::string& directory) : machine_(machine) {
    Configure(directory);
  }
  // Being in the destructor, this runs however the scope is left, so later commands do not use the
  // other directory.
  ~ProgramDirectoryAs() { Configure(machine_.program_dir); }
  ProgramDirectoryAs(const ProgramDirectoryAs&) = delete;
  ProgramDirectoryAs& operator=(const ProgramDirectoryAs&) = delete;

 private:
  void Configure(const std::string& directory) const {
    // Sets the whole configuration again, with the program directory as the one value that differs
    // from the machine's.
    SetupConfig(machine_.job_dir.c_str(), directory.c_str(), machine_.extension.c_str(), machine_.name_format,
                machine_.floppy, machine_.comm_type, machine_.software_version);
  }
  const MachineConfig& machine_;
};

host::Comparison AsComparison(const lib::Comparison& comparison) {
  host::Comparison shown;
  shown.verdict = std::string(lib::VerdictName(comparison.verdict));
  // Stays unset when the library names no released version, so that "none" is not shown as an
  // empty one.
  if (!comparison.released.empty()) shown.released = comparison.released;
  shown.added = comparison.diff.added;
  shown.removed = comparison.diff.removed;
  shown.diff = comparison.diff.unified;
  shown.cut = comparison.diff.cut;
  return shown;
}

// The programs released for the machine, by the names of their files
// (their setup files beside them left out).
std::vector<std::string> ReleasedPrograms(lib::ProgramLibrary& library, const host::LibraryFiles& files) {
  // With the extension "NC", "PART1.NC" loses its last three characters and gives "PART1". With no
  // extension the ending is empty, every name matches it, and only the setup files are left out.
  const std::string ending = files.extension.empty() ? "" : "." + files.extension;
  std::vector<std::string> programs;
  for (const std::string& file : library.ReleasedFiles()) {
    if (file.ends_with(".SET") || file.ends_with(".GMT") || !file.ends_with(ending)) continue;
    programs.push_back(file.substr(0, file.size() - ending.size()));
  }
  return programs;
}

}  // namespace

void NoteLibraryFault(CommandResult& result, const std::string& program, const std::string& why) {
  const std::string note = "the program library did not take " + program + ": " + why;
  // Adds to a reason already there, after "; ", so neither the line's words nor an earlier
  // program's fault is lost.
  result.reason = result.reason.empty() ? note : result.reason + "; " + note;
}

LibraryRunner::LibraryRunner(CommandRunning& line, MachineConfig machine,
                             std::unique_ptr<lib::ProgramLibrary> library)
    : line_(line), machine_(std::move(machine)), library_(std::move(library)) {}

CommandResult LibraryRunner::Run(const Command& command) {
  // Comes first, since the paths for a release, a compare and a revision use library_ without a
  // check.
  if (NeedsLibrary(command) && library_ == nullptr) {
    return Stamped(command, [] {
      return Ended(ExportOutcome::kRefused,
                   "the machine has no program library: name its repository with library = \"...\" in "
                   "the machine's file");
    });
  }
  if (const auto* release = std::get_if<ReleaseFields>(&command.fields)) {
    // Never reaches the line, so it has to be stamped here.
    return Stamped(command, [&] { return Release(command, *release); });
  }
  if (const auto* compare = std::get_if<CompareFields>(&command.fields)) return Compare(command, *compare);
  // A send without a revision falls through to the plain path below.
  if (const auto* send = std::get_if<SendProgramFields>(&command.fields); send && send->revision) {
    return Send(command, *send);
  }
  CommandResult result = line_.Run(command);
  Record(command, result);
  return result;
}

lib::ChangeFacts LibraryRunner::FactsOf(const Command& command, const std::string& program) const {
  return {program, command.id, std::string(OpName(command.op)), command.user};
}

CommandResult LibraryRunner::Send(const Command& command, const SendProgramFields& send) {
  std::string error;
  // Must come before the line runs, since the send takes the program's file from the program
  // directory.
  const std::optional<std::string> commit =
      lib::WriteRevision(*library_, LibraryFilesOf(machine_), send.program, *send.revision, error);
  if (!commit) {
    return Stamped(command, [&] {
      return Ended(ExportOutcome::kFailed, "the revision " + Quoted(*send.revision) + " cannot be sent: " + error);
    });
  }
  CommandResult result = line_.Run(command);
  // Notes the commit the revision stood for, not the words the command used, and does so before
  // Record, which copies it into the facts.
  for (ProgramResult& program : result.programs) program.revision = *commit;
  Record(command, result);
  return result;
}

void LibraryRunner::Record(const Command& command, CommandResult& result) {
  const bool sent = command.op == Op::kSendProgramAndSetup;
  // Only sends and receives are recorded here; a release and a compare make their own commits.
  if (library_ == nullptr || (!sent && command.op != Op::kReceiveProgramAndSetup)) return;
  const host::LibraryFiles files = LibraryFilesOf(machine_);
  for (ProgramResult& program : result.programs) {
    // A program without a path has no file to commit.
    if (program.outcome != ProgramOutcome::kCompleted || program.path.empty()) continue;
    std::string error;
    lib::ChangeFacts facts = FactsOf(command, program.name);
    facts.revision = program.revision;
    const std::optional<std::string> commit = lib::CommitProgramFiles(
        *library_, files, sent ? lib::Change::kSent : lib::Change::kReceived, facts, error);
    if (commit) {
      program.commit = *commit;
    } else {
      // The loop goes on: one program the library does not take does not keep the others from
      // being committed.
      NoteLibraryFault(result, program.name, error);
    }
  }
}

CommandResult LibraryRunner::Release(const Command& command, const ReleaseFields& release) {
  const host::LibraryFiles files = LibraryFilesOf(machine_);
  if (release.text) {
    // Written first, so that the commit takes in the new text and not the file that was there
    // before.
    const std::string why = WriteProgramText(files, release.program, *release.text);
    if (!why.empty()) return Ended(ExportOutcome::kFailed, why);
  }
  std::string error;
  lib::ChangeFacts facts = FactsOf(command, release.program);
  facts.message = release.message;
  const std::optional<std::string> commit =
      lib::CommitProgramFiles(*library_, files, lib::Change::kReleased, facts, error);
  if (!commit) return Ended(ExportOutcome::kFailed, release.program + " was not released: " + error);
  CommandResult result = Ended(ExportOutcome::kCompleted, "");
  // Nothing was sent: SentProgram only serves to describe the file in the form other results use.
  result.programs.push_back(AsProgramResult(host::SentProgram(files, release.program, ExportOutcome::kCompleted)));
  result.programs.back().commit = *commit;
  return result;
}

CommandResult LibraryRunner::Compare(const Command& command, const CompareFields& compare) {
  const std::string scratch = machine_.work_dir + kScratch;
  std::error_code error;
  // A compare that was cut short may have left files here, which must not be mistaken for programs
  // received now.
  std::filesystem::remove_all(scratch, error);
  std::filesystem::create_directory(scratch, error);
  if (error) {
    return Stamped(command, [&] {
      return Ended(ExportOutcome::kFailed, "cannot make " + Quoted(scratch) + " to receive into: " + error.message());
    });
  }
  // The inner scope ends the directory change as soon as the line is done, even if the run throws,
  // so the comparison below starts with the machine's own directory set again.
  CommandResult result = [&] {
    const ProgramDirectoryAs receiving(machine_, scratch);
    return line_.Run(command);
  }();
  // A compare that failed partway still goes in, for the programs that did complete. One with
  // nothing to receive arrives as completed, so its absent programs are compared too.
  if (result.outcome != ExportOutcome::kCancelled) CompareReceived(command, compare, scratch, result);
  std::filesystem::remove_all(scratch, error);
  return result;
}

void LibraryRunner::CompareReceived(const Command& command, const CompareFields& compare,
                                    const std::string& scratch, CommandResult& result) {
  host::LibraryFiles received = LibraryFilesOf(machine_);
  // Only this copy points at the scratch directory, so the library's helpers find the received
  // files there.
  received.program_dir = scratch;
  // In the order the command named them, not the controller's.
  const auto asked = [&compare](const ProgramResult& program) {
    return std::ranges::find_if(compare.programs,
                                [&](const std::string& name) { return SameProgramName(name, program.name); }) -
           compare.programs.begin();
  };
  // Sorts by each program's index in the command: if it names A and B and they came as B, A, the
  // keys are 1 and 0 and A goes first. A program the command did not name gets the index past the
  // end and goes last; the stable sort keeps such programs in the order they came.
  std::ranges::stable_sort(result.programs, {}, asked);
  if (compare.all) {
    // A compare of everything also has to show what is released but not on the machine. Such
    // programs are added without a path, so they are compared with no text.
    for (const std::string& program : ReleasedPrograms(*library_, received)) {
      const bool listed = std::ranges::any_of(
          result.programs, [&](const ProgramResult& on_machine) { return SameProgramName(on_machine.name, program); });
      if (!listed) result.programs.push_back({program, ProgramOutcome::kCompleted, "", 0, ""});
    }
  }
  for (ProgramResult& program : result.programs) {
    if (program.outcome != ProgramOutcome::kCompleted) continue;
    const std::string file = lib::ProgramFileName(received, program.name);
    std::optional<std::string> text;
    if (!program.path.empty()) text = host::ReadFile(program.path);
    program.compare = AsComparison(lib::CompareWithReleased(*library_, file, text));
    // The file goes with the scratch directory; its digest stays.
    program.path.clear();
    // Nothing was received, so there is no state of the machine to record.
    if (!text) continue;
    std::string error;
    const std::optional<std::vector<lib::FileChange>> changes = lib::ProgramFilesIn(received, program.name, error);
    // Either step may fail, and both leave their reason in the same error, which is noted below.
    const std::optional<std::string> commit =
        changes ? lib::RecordIfChanged(*library_, *changes, FactsOf(command, program.name), error) : std::nullopt;
    if (!commit) {
      NoteLibraryFault(result, program.name, error);
    } else if (!commit->empty()) {
      program.commit = *commit;
    }
  }
}

}  // namespace tessaly::service
