// The runner's result: the reason it gives for what the command did not
// answer, and a fault of the service's own inside the library's event
// handlers.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/command_runner.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly::service {
namespace {

TEST(NoteUnanswered, TheResultSaysWhichQuestionGotTheSafeAnswer) {
  CommandResult result;
  result.outcome = ExportOutcome::kCancelled;
  result.reason = "cancelled by the user";
  NoteUnanswered(result, {"the question \"Overwrite?\"", "the dialog \"Job Files\""}, {}, "");
  EXPECT_EQ(result.reason,
            "the command does not answer the question \"Overwrite?\"; the dialog \"Job Files\"; it "
            "got the safe answer");
  // An error says more than the question did.
  CommandResult failed;
  failed.outcome = ExportOutcome::kFailed;
  failed.reason = "Data Not Received";
  NoteUnanswered(failed, {"the dialog \"Edit Setup\""}, {}, "");
  EXPECT_EQ(failed.reason, "Data Not Received");
  // Fields that did not fit make the command fail, with why.
  CommandResult missing;
  missing.outcome = ExportOutcome::kCancelled;
  NoteUnanswered(missing, {}, {}, "no program O0777 in the directory");
  EXPECT_EQ(missing.outcome, ExportOutcome::kFailed);
  EXPECT_EQ(missing.reason, "no program O0777 in the directory");
}

// No user is there to cancel: the question and the field that answered No
// say why the command ended so.
TEST(NoteUnanswered, ACommandAFieldAnsweredNoSaysWhichQuestionAndField) {
  const std::vector<std::string> declined = {
      "the question \"O0001: File Already Exists.\\x0ADo You Wish To Overwrite It?\" got No from "
      "\"replace\": false"};
  CommandResult kept;
  kept.outcome = ExportOutcome::kCancelled;
  kept.reason = "cancelled by the user";
  NoteUnanswered(kept, {}, declined, "");
  EXPECT_EQ(kept.outcome, ExportOutcome::kCancelled);
  EXPECT_EQ(kept.reason, declined[0]);
  // One that went on (another program was received) keeps its own outcome.
  CommandResult completed;
  completed.outcome = ExportOutcome::kCompleted;
  NoteUnanswered(completed, {}, declined, "");
  EXPECT_EQ(completed.reason, "");
}

// The service's own code failing inside the library's event handlers (here
// the hook that gives the broker its turn, in the job schedule editor,
// which needs no line): nothing is thrown into the library, and the
// command ends as failed with what went wrong.
TEST(CommandRunner, AFaultOfTheServiceInAnEventFailsTheCommandAndThrowsNothingIntoTheLibrary) {
  const test_support::TempDir dir;
  ASSERT_EQ(DncSetWorkingDirectory(dir.path().c_str()), 1);
  SetupConfig(dir.path().c_str(), dir.path().c_str(), "NC", 1, 0, 0, 0);
  CommandRunner runner({dir.path(), "NC", dir.path(), dir.path()}, {[] { throw std::runtime_error("the broker's turn broke"); },
                            nullptr, nullptr, [] { return std::int64_t{0}; }});
  const CommandResult result = runner.Run({"c-1", Op::kWriteJobSchedule, WriteJobFields{42, {}, false}});
  EXPECT_EQ(result.outcome, ExportOutcome::kFailed);
  EXPECT_EQ(result.reason, "the service failed while it answered the library: the broker's turn broke");
  EXPECT_FALSE(dir.Exists("J0042.SKD"));
}

}  // namespace
}  // namespace tessaly::service
