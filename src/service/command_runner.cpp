/*
 * Runs one command's exports on the library and turns the library's records into a single result.
 * Run stamps id, op, user and times around Prepare, which writes a send's text to disk, and Call,
 * which runs the exports while a CommandDriver on its stack answers the dialogs and feeds progress
 * and directory events to the hooks. Once the exports are over, the result is completed in a fixed
 * order: sent program, received texts, absent programs, then the reason. The member driver_ is set
 * only while exports run, so Cancel reaches the command in progress; the sizes of the last
 * directory stay for later commands.
 */
#include "service/command_runner.h"

#include "export_table.h"
#include "files.h"
#include "host/json_result.h"
#include "local_paths.h"
#include "service/command_driver.h"
#include "service/names.h"
#include "step_size.h"
#include "tessalydnc.h"

namespace tessaly::service {

namespace {

// The library's exports a command calls, in order.
std::vector<std::string_view> ExportsOf(const Command& command) {
  // A schedule is written first and then sent if the command asks for it; Call stops after an
  // export that did not complete, so a failed edit is not sent.
  if (command.op == Op::kWriteJobSchedule) {
    if (std::get<WriteJobFields>(command.fields).send) return {"EditJobSchedule", "SendJobSchedule"};
    return {"EditJobSchedule"};
  }
  // A compare receives; what it receives into and compares with is the
  // program library's part.
  if (command.op == Op::kCompareProgram) return {"ReceiveProgramAndSetup"};
  // No export belongs to a release, so Call's loop would run nothing for it.
  if (command.op == Op::kRelease) return {};
  // Call looks the export up by this name, so the name of any other op must be that of its export.
  return {OpName(command.op)};
}

// Only a send passes an argument, its program's name; what the other commands carry reaches their
// exports through the dialogs' answers.
std::vector<std::string> ArgumentsOf(const Command& command) {
  if (const auto* send = std::get_if<SendProgramFields>(&command.fields)) return {send->program};
  return {};
}

// "include_text": each program received whole, with its text.
void AddReceivedTexts(const Command& command, CommandResult& result) {
  const auto* receive = std::get_if<ReceiveProgramsFields>(&command.fields);
  if (receive == nullptr || !receive->include_text) return;
  for (ProgramResult& program : result.programs) {
    if (program.outcome == ProgramOutcome::kCompleted && !program.path.empty()) {
      program.text = host::ReadFile(program.path);
    }
  }
}

// A compare's programs the controller lacks, as programs with no file; one
// that lacked them all completed, its selection cancelled for nothing to
// receive.
void AddAbsent(const CommandDriver& driver, CommandResult& result) {
  // The empty path is what marks such a program as having no file to read or commit.
  for (const std::string& program : driver.Absent()) result.programs.push_back({program, ProgramOutcome::kCompleted, "", 0, ""});
  // A cancel somebody asked for stays a cancel, even when there was nothing to receive.
  if (driver.NothingToReceive() && !driver.CancelAsked() && result.outcome == ExportOutcome::kCancelled) {
    result.outcome = ExportOutcome::kCompleted;
    result.reason.clear();
  }
}

// "a; b; c"
std::string Listed(const std::vector<std::string>& items) {
  std::string listed;
  // The separator goes before each item but the first, so one item stands alone and an empty list
  // gives "".
  for (const std::string& item : items) listed += (listed.empty() ? "" : "; ") + item;
  return listed;
}

}  // namespace

// Picks one reason by rank: a refusal stays untouched, a problem makes the result failed even if
// the library completed it, and a failure keeps the library's words. After these, unanswered
// questions replace the reason whatever the outcome, and declined ones only that of a cancelled
// command. With "a" and "b" unanswered, a completed command stays completed and says "the command
// does not answer a; b; it got the safe answer".
void NoteUnanswered(CommandResult& result, const std::vector<std::string>& unanswered,
                    const std::vector<std::string>& declined, const std::string& problem) {
  if (result.outcome == ExportOutcome::kRefused) return;
  if (!problem.empty()) {
    result.outcome = ExportOutcome::kFailed;
    result.reason = problem;
    return;
  }
  if (result.outcome == ExportOutcome::kFailed) return;
  if (!unanswered.empty()) {
    result.reason = "the command does not answer " + Listed(unanswered) + "; it got the safe answer";
  } else if (!declined.empty() && result.outcome == ExportOutcome::kCancelled) {
    result.reason = Listed(declined);
  }
}

CommandRunner::CommandRunner(host::LibraryFiles files, Hooks hooks)
    : files_(std::move(files)), hooks_(std::move(hooks)) {}

// Does nothing between commands, when driver_ is null.
void CommandRunner::Cancel() {
  if (driver_ != nullptr) driver_->Cancel();
}

std::string WriteProgramText(const host::LibraryFiles& files, const std::string& program,
                             const std::string& text) {
  const std::string path = host::NativePath(host::ProgramPath(files, program));
  const std::optional<std::string> why = host::WriteWhole(path, text);
  if (!why) return {};
  return "cannot write the program's text to " + Quoted(path) + ": " + *why;
}

std::string CommandRunner::Prepare(const Command& command) const {
  const auto* send = std::get_if<SendProgramFields>(&command.fields);
  // A send without text leaves the program's file in the directory as it is.
  if (send == nullptr || !send->text) return {};
  return WriteProgramText(files_, send->program, *send->text);
}

CommandResult Stamped(const Command& command, const std::function<CommandResult()>& body) {
  const UtcSeconds started = NowUtc();
  // The body runs between the two clock readings, and the fields set after it replace whatever it
  // put there.
  CommandResult result = body();
  result.id = command.id;
  result.op = std::string(OpName(command.op));
  result.user = command.user;
  result.started = started;
  result.ended = NowUtc();
  return result;
}

CommandResult CommandRunner::Run(const Command& command) {
  return Stamped(command, [&] {
    // The text must be on disk before the export reads the file; if it cannot be written, no
    // export is called.
    if (std::string problem = Prepare(command); !problem.empty()) {
      CommandResult failed;
      failed.outcome = ExportOutcome::kFailed;
      failed.reason = std::move(problem);
      return failed;
    }
    return Call(command);
  });
}

std::optional<std::int64_t> CommandRunner::ListedSize(const std::string& name) const {
  const auto found = listed_.find(name);
  // A program the last directory did not list has no known size, which is not the same as a size
  // of 0.
  if (found == listed_.end()) return std::nullopt;
  return found->second;
}

CommandResult CommandRunner::Call(const Command& command) {
  const std::string op(OpName(command.op));
  ProgressMeter meter(
      command.id, op,
      [this](const host::CommView& view) {
        return host::StepSize(files_, view, [this](const std::string& name) { return ListedSize(name); });
      },
      [] { return static_cast<std::int64_t>(DncTransferBytes()); });
  const auto publish = [this](const ProgressEvent& event) {
    if (hooks_.on_progress) hooks_.on_progress(event);
  };
  CommandDriver::Hooks hooks;
  hooks.on_event = hooks_.on_event;
  hooks.idle_ms = hooks_.idle_ms;
  hooks.on_step = [this, &meter, &publish](const host::CommView& view) {
    // now_ms is called without a check and must be set, while on_progress and on_directory may be
    // left empty.
    for (const ProgressEvent& event : meter.Look(view, hooks_.now_ms())) publish(event);
  };
  hooks.on_directory = [this](const DirectoryEvent& directory) {
    // Each directory replaces the one before, so a program since deleted does not keep its old
    // size.
    listed_.clear();
    for (const DirectoryProgram& program : directory.programs) listed_[program.name] = program.size;
    if (hooks_.on_directory) hooks_.on_directory(directory);
  };
  CommandDriver driver(command, std::move(hooks));
  // Points at a local, so it has to be reset before Call returns.
  driver_ = &driver;
  CommandResult result;
  std::vector<ResultMessage> earlier;
  for (const std::string_view name : ExportsOf(command)) {
    host::FindExport(name)->call(ArgumentsOf(command));
    result = AsCommandResult(host::ReadExportResult(name));
    // Each export's record replaces result, so the messages are gathered here and put back after
    // the loop: a schedule written and sent keeps those of both.
    earlier.insert(earlier.end(), result.messages.begin(), result.messages.end());
    if (result.outcome != ExportOutcome::kCompleted) break;
  }
  driver_ = nullptr;
  if (const std::optional<ProgressEvent> last = meter.End()) publish(*last);
  result.messages = std::move(earlier);
  AddSentProgram(command, result);
  AddReceivedTexts(command, result);
  // Must come before NoteUnanswered: it may turn a cancelled compare into a completed one and
  // clear its reason, which would wipe a reason noted earlier.
  AddAbsent(driver, result);
  NoteUnanswered(result, driver.Unanswered(), driver.Declined(), driver.Problem());
  return result;
}

// A send names its one program, the file it went from.
void CommandRunner::AddSentProgram(const Command& command, CommandResult& result) const {
  const auto* send = std::get_if<SendProgramFields>(&command.fields);
  if (send == nullptr) return;
  result.programs.push_back(
      AsProgramResult(host::SentProgram(files_, send->program, result.outcome)));
}

}  // namespace tessaly::service
