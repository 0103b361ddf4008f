#include "service/command_answers.h"

#include "answers.h"

namespace tessaly::service {

namespace {

// The library's overwrite question ends so; its delete question starts so.
constexpr std::string_view kOverwrite = ": File Already Exists.\nDo You Wish To Overwrite It?";
constexpr std::string_view kDelete = "Are you sure? You want to delete Part Program: ";

struct Given {
  bool yes;
  std::string by;
};

Given Field(const char* name, bool value) {
  return {value, "\"" + std::string(name) + "\": " + (value ? "true" : "false")};
}

std::optional<Given> MayOverwrite(const Command& command) {
  if (const auto* receive = std::get_if<ReceiveProgramsFields>(&command.fields)) {
    return Field("replace", receive->replace);
  }
  if (const auto* receive = std::get_if<ReceiveJobFields>(&command.fields)) {
    return Field("replace", receive->replace);
  }
  if (command.op == Op::kWriteJobSchedule) return Given{true, "the op WriteJobSchedule"};
  return std::nullopt;
}

std::optional<Given> YesTo(const Command& command, std::string_view question) {
  if (question.ends_with(kOverwrite)) return MayOverwrite(command);
  const bool deletes =
      command.op == Op::kDeleteSingleProgramAndSetup || command.op == Op::kDeleteMutiProgramsAndSetup;
  if (question.starts_with(kDelete) && deletes) {
    return Given{true, "the op " + std::string(OpName(command.op))};
  }
  return std::nullopt;
}

}  // namespace

std::optional<CommandAnswer> CommandButton(const Command& command, std::string_view question,
                                           unsigned type) {
  const std::optional<Given> given = YesTo(command, question);
  if (!given) return std::nullopt;
  using host::AnswerKind;
  const std::optional<int> button =
      host::ButtonFor(host::Answer{given->yes ? AnswerKind::kYes : AnswerKind::kNo, {}, {}}, type);
  if (!button) return std::nullopt;
  return CommandAnswer{*button, given->yes, given->by};
}

}  // namespace tessaly::service
