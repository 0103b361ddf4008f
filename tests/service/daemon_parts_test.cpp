// The daemon's pieces that need no broker and no line: the queue and its
// limit, the back-off and the line keeper on a clock the test moves, the
// state published once per change, the answers a command gives to the
// library's questions, the progress figures and their pace, the reason a
// result gives for what the command did not answer, and a fault of the
// service's own inside the library's event handlers.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/backoff.h"
#include "service/command_answers.h"
#include "service/command_queue.h"
#include "service/command_runner.h"
#include "service/line_keeper.h"
#include "service/progress_meter.h"
#include "service/state_publisher.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly::service {
namespace {

Command Named(const std::string& id) { return {id, Op::kReceiveDirectory, ReceiveDirectoryFields{}}; }

TEST(CommandQueue, HoldsAHundredInOrderAndRefusesTheNext) {
  CommandQueue queue;
  for (int i = 1; i <= 100; ++i) ASSERT_TRUE(queue.Push(Named("c-" + std::to_string(i))));
  EXPECT_FALSE(queue.Push(Named("c-101")));
  EXPECT_FALSE(queue.Holds("c-101"));
  EXPECT_TRUE(queue.Remove("c-50"));
  EXPECT_FALSE(queue.Remove("c-50"));
  EXPECT_TRUE(queue.Push(Named("c-101")));  // the room a cancel made
  EXPECT_EQ(queue.Pop()->id, "c-1");
  EXPECT_EQ(queue.Pop()->id, "c-2");
  EXPECT_EQ(queue.Size(), 98u);
}

TEST(Backoff, DoublesFromOneSecondToAMinuteAndStartsAgain) {
  Backoff backoff;
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 9; ++i) waits.push_back(backoff.Next());
  EXPECT_EQ(waits, (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
  backoff.Reset();
  EXPECT_EQ(backoff.Next(), 1000);
}

// A line whose opens fail while `down` is set and that has gone while
// `gone` is, on a clock the test moves.
struct FakeLine {
  std::int64_t now = 0;
  std::optional<std::string> down;
  std::optional<std::string> gone;
  std::vector<std::int64_t> opened_at;
  int closes = 0;
  int checks = 0;
  LineKeeper keeper{[this] {
                      opened_at.push_back(now);
                      return down;
                    },
                    [this] { ++closes; },
                    [this] {
                      ++checks;
                      return gone;
                    },
                    [this] { return now; }};

  // Moves the clock to each deadline in turn until `until`.
  void RunUntil(std::int64_t until) {
    while (keeper.NextDeadlineMs() <= until) {
      now = keeper.NextDeadlineMs();
      keeper.Serve();
    }
    now = until;
  }
};

TEST(LineKeeper, ReopensAfterAFailureWithTheBackoffWhileItSaysWhyItIsDown) {
  FakeLine line;
  line.keeper.Start();
  EXPECT_TRUE(line.keeper.Up());
  EXPECT_EQ(line.keeper.Reason(), "");
  line.down = "127.0.0.1:4001: Connection refused";
  line.now = 5000;
  line.keeper.Failed();  // closed, and tried again at once
  EXPECT_EQ(line.closes, 1);
  EXPECT_FALSE(line.keeper.Up());
  EXPECT_EQ(line.keeper.Reason(), "127.0.0.1:4001: Connection refused");
  line.RunUntil(5000 + 1000 + 2000 + 4000 + 8000 + 16000 + 32000 + 60000 + 60000);
  EXPECT_EQ(line.opened_at, (std::vector<std::int64_t>{0, 5000, 6000, 8000, 12000, 20000, 36000,
                                                       68000, 128000, 188000}));
  line.down.reset();
  line.RunUntil(line.now + 60000);
  EXPECT_TRUE(line.keeper.Up());
  EXPECT_EQ(line.keeper.Reason(), "");
  // Up again, the next failure starts from one second.
  line.down = "gone";
  line.keeper.Failed();
  EXPECT_EQ(line.keeper.NextDeadlineMs(), line.now + 1000);
}

TEST(LineKeeper, ALineThatDropsBetweenCommandsIsDownWithWhyAndOpenedAgainAfterTheBackoff) {
  FakeLine line;
  line.keeper.Start();
  line.keeper.CheckLine();  // still there: nothing changes
  EXPECT_TRUE(line.keeper.Up());
  EXPECT_EQ(line.closes, 0);
  line.gone = "127.0.0.1:4001: the device server closed the connection";
  line.down = "127.0.0.1:4001: Connection refused";
  line.now = 5000;
  line.keeper.CheckLine();
  EXPECT_EQ(line.closes, 1);
  EXPECT_FALSE(line.keeper.Up());
  // Why it went, until the first open after the back-off says more.
  EXPECT_EQ(line.keeper.Reason(), "127.0.0.1:4001: the device server closed the connection");
  EXPECT_EQ(line.keeper.NextDeadlineMs(), 6000);
  EXPECT_EQ(line.opened_at, (std::vector<std::int64_t>{0}));
  line.keeper.CheckLine();  // a line that is down is not asked
  EXPECT_EQ(line.checks, 2);
  EXPECT_EQ(line.closes, 1);
  line.RunUntil(6000);
  EXPECT_EQ(line.keeper.Reason(), "127.0.0.1:4001: Connection refused");
  line.down.reset();
  line.gone.reset();
  line.RunUntil(8000);
  EXPECT_EQ(line.opened_at, (std::vector<std::int64_t>{0, 6000, 8000}));
  EXPECT_TRUE(line.keeper.Up());
  EXPECT_EQ(line.keeper.Reason(), "");
}

TEST(LineKeeper, ALineThatNeverOpenedIsDownFromTheStart) {
  FakeLine line;
  line.down = "/dev/ttyUSB0: No such file or directory";
  line.keeper.Start();
  EXPECT_FALSE(line.keeper.Up());
  EXPECT_EQ(line.keeper.NextDeadlineMs(), 1000);
  EXPECT_EQ(line.closes, 0);
}

TEST(StatePublisher, PublishesEachChangeOnceWithItsTime) {
  std::vector<std::string> sent;
  UtcSeconds now = 1798279200;  // 2026-12-26T10:00:00Z
  StatePublisher state("press07", [&sent](const StateEvent& s) { sent.push_back(StatePayload(s)); },
                       [&now] { return now; });
  state.Idle();
  now += 5;
  state.Idle();
  state.Busy("c-1", "ReceiveDirectory");
  state.Busy("c-1", "ReceiveDirectory");
  now += 1;
  state.Down("gone");
  state.Down("still gone");
  state.Offline();
  now += 60;
  state.Republish();  // a new connection: the same state, from the same time
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[5], sent[4]);
  EXPECT_EQ(sent[0], R"({"machine":"press07","link":"idle","command":null,"op":null,"reason":null,)"
                     R"("since":"2026-12-26T10:00:00Z"})");
  EXPECT_EQ(sent[1], R"({"machine":"press07","link":"busy","command":"c-1",)"
                     R"("op":"ReceiveDirectory","reason":null,"since":"2026-12-26T10:00:05Z"})");
  EXPECT_NE(sent[2].find(R"("link":"down","command":null,"op":null,"reason":"gone","since":"2026-12-26T10:00:06Z")"),
            std::string::npos);
  EXPECT_NE(sent[3].find(R"("reason":"still gone")"), std::string::npos);
  EXPECT_NE(sent[4].find(R"("link":"offline","command":null,"op":null,"reason":null)"),
            std::string::npos);
}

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

// What the communication dialog shows of a step.
host::CommView Step(int code, const char* caption, const char* file, std::int64_t block) {
  host::CommView view;
  view.step_code = code;
  view.caption = caption;
  view.file = file;
  view.block = block;
  return view;
}

// A meter whose bytes are what the test says the library counted.
struct MeteredStep {
  std::int64_t done = 0;
  int measured = 0;
  ProgressMeter meter;

  MeteredStep(const std::string& op, std::optional<std::int64_t> size)
      : meter("c-1", op,
              [this, size](const host::CommView&) {
                ++measured;
                return size;
              },
              [this] { return done; }) {}

  // The one event a look gives; nothing when it gives none.
  std::optional<ProgressEvent> Look(const host::CommView& step, std::int64_t now_ms) {
    const std::vector<ProgressEvent> events = meter.Look(step, now_ms);
    EXPECT_LE(events.size(), 1u);
    if (events.empty()) return std::nullopt;
    return events.front();
  }
};

TEST(ProgressMeter, FiguresOfASendAtMostFourTimesASecond) {
  MeteredStep send("SendProgramAndSetup", 1185);
  const host::CommView start = Step(DNC_STEP_SENDING_PROGRAM, "SENDING PART PROGRAM", "O0042", 0);
  ASSERT_TRUE(send.Look(start, 1000));
  send.done = 512;
  EXPECT_FALSE(send.Look(Step(DNC_STEP_SENDING_PROGRAM, "SENDING PART PROGRAM", "O0042", 1), 1100));  // too soon
  const std::optional<ProgressEvent> later = send.Look(Step(DNC_STEP_SENDING_PROGRAM, "SENDING PART PROGRAM", "O0042", 1), 1250);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->bytes, 512);
  EXPECT_EQ(later->size, 1185);
  EXPECT_EQ(later->rate, 2048);
  EXPECT_EQ(later->eta_s, 0);
  EXPECT_FALSE(send.Look(Step(DNC_STEP_SENDING_PROGRAM, "SENDING PART PROGRAM", "O0042", 1), 2000));  // nothing changed
  // The bytes are the library's count, never a guess from the blocks.
  send.done = 1185;
  EXPECT_EQ(send.Look(Step(DNC_STEP_SENDING_PROGRAM, "SENDING PART PROGRAM", "O0042", 3), 2000)->bytes, 1185);
  send.done = 0;
  const std::vector<ProgressEvent> setup = send.meter.Look(Step(DNC_STEP_SENDING_SETUP, "SENDING SETUP DATA", "O0042", 1), 2300);
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].rate, 0);  // a new step starts its own figures
  EXPECT_EQ(send.measured, 2);
}

TEST(ProgressMeter, AReceiveCountsTheBytesWrittenAndKnowsNoTimeLeftWithoutASize) {
  MeteredStep receive("ReceiveProgramAndSetup", std::nullopt);
  ASSERT_TRUE(receive.Look(Step(DNC_STEP_RECEIVING_PROGRAM, "RECEIVING PART PROGRAM", "O0001", 0), 0));
  receive.done = 3000;
  const std::optional<ProgressEvent> event = receive.Look(Step(DNC_STEP_RECEIVING_PROGRAM, "RECEIVING PART PROGRAM", "O0001", 12), 1000);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->bytes, 3000);
  EXPECT_EQ(event->size, 0);
  EXPECT_EQ(event->rate, 3000);
  EXPECT_EQ(event->eta_s, std::nullopt);
}

// A step's last figures come sooner than the pace allows: the next step
// follows at once, or the command ends.
TEST(ProgressMeter, EachStepEndsWithItsLastFiguresHeldBackByThePace) {
  MeteredStep send("SendProgramAndSetup", 1100);
  ASSERT_TRUE(send.Look(Step(DNC_STEP_SENDING_PROGRAM, "SENDING PART PROGRAM", "O12", 0), 0));
  send.done = 1100;
  EXPECT_FALSE(send.Look(Step(DNC_STEP_SENDING_PROGRAM, "SENDING PART PROGRAM", "O12", 3), 100));
  EXPECT_FALSE(send.Look(Step(DNC_STEP_SENDING_PROGRAM, "SENDING PART PROGRAM", "O12", 0), 120));  // cleared after EOT
  send.done = 0;
  const std::vector<ProgressEvent> next = send.meter.Look(Step(DNC_STEP_SENDING_SETUP, "SENDING SETUP DATA", "O12", 0), 150);
  ASSERT_EQ(next.size(), 1u);  // the new step's own figures wait for the pace
  EXPECT_EQ(next[0].step, "SENDING PART PROGRAM");
  EXPECT_EQ(next[0].bytes, 1100);
  EXPECT_EQ(next[0].size, 1100);
  EXPECT_EQ(next[0].block, 3);
  send.done = 170;
  EXPECT_FALSE(send.Look(Step(DNC_STEP_SENDING_SETUP, "SENDING SETUP DATA", "O12", 1), 200));
  const std::optional<ProgressEvent> last = send.meter.End();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->step, "SENDING SETUP DATA");
  EXPECT_EQ(last->bytes, 170);
  // What went out already does not go again.
  EXPECT_FALSE(send.meter.End());
  EXPECT_EQ(send.meter.Look(Step(DNC_STEP_RECEIVING_PROGRAM, "RECEIVING PART PROGRAM", "O1", 0), 300).size(), 1u);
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
