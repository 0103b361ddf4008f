// The answers a command gives to the library's questions, from its fields
// and by the question's code.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "service/command_answers.h"
#include "tessalydnc_ids.h"

namespace tessaly::service {
namespace {

// Each question of the library, asked during each kind of command.
struct AnswerCase {
  const char* name;
  Command command;
  int question;
  unsigned type;
  std::optional<int> button;  // nothing: the command does not answer it
  const char* given_by = "";  // what gave the answer
};

constexpr int kOverwrite = DNC_QUESTION_OVERWRITE_PROGRAM;
constexpr int kDelete = DNC_QUESTION_DELETE_PROGRAM;
constexpr unsigned kYesNo = DNC_MB_YESNO | DNC_MB_ICONQUESTION;

class CommandAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(CommandAnswers, ComeFromTheCommandsFieldsOnly) {
  const AnswerCase& c = GetParam();
  const std::optional<CommandAnswer> answer = CommandButton(c.command, c.question, c.type);
  EXPECT_EQ(answer ? std::optional<int>(answer->button) : std::nullopt, c.button);
  if (answer) {
    EXPECT_EQ(answer->given_by, c.given_by);
    EXPECT_EQ(answer->yes, answer->button == DNC_IDYES);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Questions, CommandAnswers,
    testing::Values(
        AnswerCase{"ReplaceAllowed", {"c", Op::kReceiveProgramAndSetup, ReceiveProgramsFields{true, {}, true}},
                   kOverwrite, kYesNo, DNC_IDYES, "\"replace\": true"},
        AnswerCase{"ReplaceRefused", {"c", Op::kReceiveProgramAndSetup, ReceiveProgramsFields{true, {}, false}},
                   kOverwrite, kYesNo, DNC_IDNO, "\"replace\": false"},
        AnswerCase{"ScheduleReplaceAllowed", {"c", Op::kReceiveJobSchedule, ReceiveJobFields{true}},
                   DNC_QUESTION_OVERWRITE_SCHEDULE, kYesNo, DNC_IDYES,
                   "\"replace\": true"},
        AnswerCase{"ScheduleReplaceRefused", {"c", Op::kReceiveJobSchedule, ReceiveJobFields{false}},
                   DNC_QUESTION_OVERWRITE_SCHEDULE, kYesNo, DNC_IDNO,
                   "\"replace\": false"},
        AnswerCase{"ScheduleWrittenReplaces", {"c", Op::kWriteJobSchedule, WriteJobFields{42, {}, false}},
                   DNC_QUESTION_OVERWRITE_SCHEDULE, kYesNo, DNC_IDYES,
                   "the op WriteJobSchedule"},
        AnswerCase{"DeleteOne", {"c", Op::kDeleteSingleProgramAndSetup, DeleteProgramFields{42}}, kDelete,
                   kYesNo, DNC_IDYES, "the op DeleteSingleProgramAndSetup"},
        AnswerCase{"DeleteSome", {"c", Op::kDeleteMutiProgramsAndSetup, DeleteProgramsFields{{"O0042"}}},
                   kDelete, kYesNo, DNC_IDYES, "the op DeleteMutiProgramsAndSetup"},
        // A receive never agrees to a delete, nor a send to a replace.
        AnswerCase{"DeleteDuringReceive", {"c", Op::kReceiveProgramAndSetup, ReceiveProgramsFields{true, {}, true}},
                   kDelete, kYesNo, std::nullopt},
        AnswerCase{"OverwriteDuringSend", {"c", Op::kSendProgramAndSetup, SendProgramFields{"O0042", {}}},
                   kOverwrite, kYesNo, std::nullopt},
        AnswerCase{"UnknownQuestion", {"c", Op::kReceiveProgramAndSetup, ReceiveProgramsFields{true, {}, true}},
                   DNC_QUESTION_OVERWRITE_SETUP,
                   DNC_MB_YESNOCANCEL | DNC_MB_ICONQUESTION, std::nullopt},
        // Yes on a box without Yes is no answer at all.
        AnswerCase{"NoYesButton", {"c", Op::kDeleteSingleProgramAndSetup, DeleteProgramFields{42}}, kDelete,
                   DNC_MB_OKCANCEL, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly::service
