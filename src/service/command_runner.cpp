#include "service/command_runner.h"

#include <filesystem>
#include <fstream>

#include "export_table.h"
#include "files.h"
#include "host/json_result.h"
#include "local_paths.h"
#include "service/command_driver.h"
#include "service/names.h"
#include "sha256.h"
#include "tessalydnc.h"

namespace tessaly::service {

namespace {

// The library's exports a command calls, in order.
std::vector<std::string_view> ExportsOf(const Command& command) {
  if (command.op == Op::kWriteJobSchedule) {
    if (std::get<WriteJobFields>(command.fields).send) return {"EditJobSchedule", "SendJobSchedule"};
    return {"EditJobSchedule"};
  }
  return {OpName(command.op)};
}

std::vector<std::string> ArgumentsOf(const Command& command) {
  if (const auto* send = std::get_if<SendProgramFields>(&command.fields)) return {send->program};
  return {};
}

// Written whole or not at all: a file beside the target renamed over it.
bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  if (error) std::filesystem::remove(part, error);
  return !error;
}

std::int64_t FileBytes(const std::string& path) {
  const std::optional<host::FileState> state = host::StateOf(path);
  return state ? static_cast<std::int64_t>(state->size) : -1;
}

// "include_text": each program received whole, with its text.
void AddReceivedTexts(const Command& command, CommandResult& result) {
  const auto* receive = std::get_if<ReceiveProgramsFields>(&command.fields);
  if (receive == nullptr || !receive->include_text) return;
  for (ProgramResult& program : result.programs) {
    if (program.outcome == Outcome::kCompleted && !program.path.empty()) {
      program.text = host::ReadFile(program.path);
    }
  }
}

}  // namespace

void NoteUnanswered(CommandResult& result, const std::vector<std::string>& unanswered,
                    const std::string& problem) {
  if (result.outcome == Outcome::kRefused) return;
  if (!problem.empty()) {
    result.outcome = Outcome::kFailed;
    result.reason = problem;
    return;
  }
  if (unanswered.empty() || result.outcome == Outcome::kFailed) return;
  std::string which;
  for (const std::string& what : unanswered) which += (which.empty() ? "" : "; ") + what;
  result.reason = "the command does not answer " + which + "; it got the safe answer";
}

CommandRunner::CommandRunner(host::LibraryFiles files, Hooks hooks)
    : files_(std::move(files)), hooks_(std::move(hooks)) {}

void CommandRunner::Cancel() {
  if (driver_ != nullptr) driver_->Cancel();
}

std::string CommandRunner::Prepare(const Command& command) const {
  const auto* send = std::get_if<SendProgramFields>(&command.fields);
  if (send == nullptr || !send->text) return {};
  const std::string path = host::NativePath(host::ProgramPath(files_, send->program));
  if (WriteWhole(path, *send->text)) return {};
  return "cannot write the program's text to " + Quoted(path);
}

CommandResult CommandRunner::Run(const Command& command) {
  const UtcSeconds started = NowUtc();
  CommandResult result;
  if (std::string problem = Prepare(command); !problem.empty()) {
    result.outcome = Outcome::kFailed;
    result.reason = std::move(problem);
  } else {
    result = Call(command);
  }
  result.id = command.id;
  result.op = std::string(OpName(command.op));
  result.started = started;
  result.ended = NowUtc();
  return result;
}

std::int64_t CommandRunner::ListedSize(const std::string& name) const {
  const auto found = listed_.find(name);
  return found == listed_.end() ? -1 : found->second;
}

// A send's file is there to measure; a receive's program has the size the
// directory gave.
std::optional<std::int64_t> CommandRunner::StepSize(const CommStep& step) const {
  std::int64_t size = -1;
  if (step.caption == "SENDING PART PROGRAM") {
    size = FileBytes(host::NativePath(host::ProgramPath(files_, step.program)));
  } else if (step.caption == "SENDING SETUP DATA") {
    size = FileBytes(host::NativePath(host::ExchangePath(files_, "SETUP.DAT")));
  } else if (step.caption == "RECEIVING PART PROGRAM") {
    size = ListedSize(step.program);
  }
  if (size < 0) return std::nullopt;
  return size;
}

CommandResult CommandRunner::Call(const Command& command) {
  const std::string op(OpName(command.op));
  ProgressMeter meter(
      command.id, op, [this](const CommStep& step) { return StepSize(step); },
      [] { return static_cast<std::int64_t>(DncTransferBytes()); });
  const auto publish = [this](const ProgressEvent& event) {
    if (hooks_.on_progress) hooks_.on_progress(event);
  };
  CommandDriver::Hooks hooks;
  hooks.on_event = hooks_.on_event;
  hooks.idle_ms = hooks_.idle_ms;
  hooks.on_step = [this, &meter, &publish](const CommStep& step) {
    for (const ProgressEvent& event : meter.Look(step, hooks_.now_ms())) publish(event);
  };
  hooks.on_directory = [this](const DirectoryEvent& directory) {
    listed_.clear();
    for (const DirectoryProgram& program : directory.programs) listed_[program.name] = program.size;
    if (hooks_.on_directory) hooks_.on_directory(directory);
  };
  CommandDriver driver(command, std::move(hooks));
  driver_ = &driver;
  CommandResult result;
  std::vector<ResultMessage> earlier;
  for (const std::string_view name : ExportsOf(command)) {
    host::FindExport(name)->call(ArgumentsOf(command));
    result = AsCommandResult(host::ReadExportResult(name));
    earlier.insert(earlier.end(), result.messages.begin(), result.messages.end());
    if (result.outcome != Outcome::kCompleted) break;
  }
  driver_ = nullptr;
  if (const std::optional<ProgressEvent> last = meter.End()) publish(*last);
  result.messages = std::move(earlier);
  AddSentProgram(command, result);
  AddReceivedTexts(command, result);
  NoteUnanswered(result, driver.Unanswered(), driver.Problem());
  return result;
}

// A send names its one program, the file it went from.
void CommandRunner::AddSentProgram(const Command& command, CommandResult& result) const {
  const auto* send = std::get_if<SendProgramFields>(&command.fields);
  if (send == nullptr) return;
  const std::string path = host::NativePath(host::ProgramPath(files_, send->program));
  const std::int64_t bytes = FileBytes(path);
  result.programs.push_back({send->program, result.outcome, bytes < 0 ? "" : path, bytes,
                             host::FileSha256(path).value_or("")});
}

}  // namespace tessaly::service
