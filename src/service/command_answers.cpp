/*
 * Recognises a question by its fixed wording, decides yes or no from the command, and has the host
 * helper pick the matching button for the box type. An empty optional travels up through every
 * step and means the command has no answer, which differs from false, a definite No.
 */
#include "service/command_answers.h"

#include "answers.h"

namespace tessaly::service {

namespace {

// The library's overwrite question ends so; its delete question starts so.
constexpr std::string_view kOverwrite = ": File Already Exists.\nDo You Wish To Overwrite It?";
constexpr std::string_view kDelete = "Are you sure? You want to delete Part Program: ";

std::optional<bool> MayOverwrite(const Command& command) {
  if (const auto* receive = std::get_if<ReceiveProgramsFields>(&command.fields)) {
    return receive->replace;
  }
  if (const auto* receive = std::get_if<ReceiveJobFields>(&command.fields)) return receive->replace;
  // This command has no replace field; writing the schedule implies the permission.
  if (command.op == Op::kWriteJobSchedule) return true;
  return std::nullopt;
}

std::optional<bool> YesTo(const Command& command, std::string_view question) {
  if (question.ends_with(kOverwrite)) return MayOverwrite(command);
  const bool deletes =
      command.op == Op::kDeleteSingleProgramAndSetup || command.op == Op::kDeleteMutiProgramsAndSetup;
  // For a command that does not delete, the question stays unanswered instead of getting a No.
  if (question.starts_with(kDelete) && deletes) return true;
  return std::nullopt;
}

}  // namespace

std::optional<int> CommandButton(const Command& command, std::string_view question,
                                 unsigned type) {
  const std::optional<bool> yes = YesTo(command, question);
  if (!yes) return std::nullopt;
  using host::AnswerKind;
  return host::ButtonFor(host::Answer{*yes ? AnswerKind::kYes : AnswerKind::kNo, {}, {}}, type);
}

}  // namespace tessaly::service
