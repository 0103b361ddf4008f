/*
 * Answers a question in two steps. YesTo() picks the rule for the question's code, and that rule
 * reads the command for a yes or no and the words that say where it came from; CommandButton()
 * then has host::ButtonFor turn this into a button of the message box. Either step may come up
 * empty, and then there is no answer at all.
 */
#include "service/command_answers.h"

#include "answers.h"
#include "tessalydnc_ids.h"

namespace tessaly::service {

namespace {

struct Given {
  bool yes;
  std::string by;
};

Given Field(const char* name, bool value) {
  return {value, "\"" + std::string(name) + "\": " + (value ? "true" : "false")};
}

// No answer differs from No: a receive with replace false gives No and "replace": false, while a
// command of another kind gives nullopt.
std::optional<Given> MayOverwriteProgram(const Command& command) {
  if (const auto* receive = std::get_if<ReceiveProgramsFields>(&command.fields)) {
    return Field("replace", receive->replace);
  }
  return std::nullopt;
}

std::optional<Given> MayOverwriteSchedule(const Command& command) {
  if (const auto* receive = std::get_if<ReceiveJobFields>(&command.fields)) {
    return Field("replace", receive->replace);
  }
  if (command.op == Op::kWriteJobSchedule) return Given{true, "the op WriteJobSchedule"};
  return std::nullopt;
}

std::optional<Given> MayDelete(const Command& command) {
  const bool deletes =
      command.op == Op::kDeleteSingleProgramAndSetup || command.op == Op::kDeleteMutiProgramsAndSetup;
  if (!deletes) return std::nullopt;
  return Given{true, "the op " + std::string(OpName(command.op))};
}

std::optional<Given> YesTo(const Command& command, int question) {
  switch (question) {
    case DNC_QUESTION_OVERWRITE_PROGRAM: return MayOverwriteProgram(command);
    case DNC_QUESTION_OVERWRITE_SCHEDULE: return MayOverwriteSchedule(command);
    case DNC_QUESTION_DELETE_PROGRAM: return MayDelete(command);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<CommandAnswer> CommandButton(const Command& command, int question, unsigned type) {
  const std::optional<Given> given = YesTo(command, question);
  if (!given) return std::nullopt;
  using host::AnswerKind;
  // The box's type limits the choice, so a command with a clear yes or no still goes unanswered
  // when ButtonFor returns no button for it.
  const std::optional<int> button =
      host::ButtonFor(host::Answer{given->yes ? AnswerKind::kYes : AnswerKind::kNo, {}, {}}, type);
  if (!button) return std::nullopt;
  return CommandAnswer{*button, given->yes, given->by};
}

}  // namespace tessaly::service
