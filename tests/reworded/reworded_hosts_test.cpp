// The hosts against a copy of the library whose questions have other words
// (the copy comes first on the library path): the service and the terminal
// host answer each question as before, because they tell it by its code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "answer_source.h"
#include "console_driver.h"
#include "exit_report.h"
#include "service/command_runner.h"
#include "simulated_line.h"
#include "support/schedule_texts.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

// A twentieth of the scale of 1 that TearDown puts back. The setting belongs to the library and
// would otherwise last beyond the test.
constexpr double kTimeScale = 0.05;

// Gives each test its own directories and a simulated line that keeps its files under "store/".
// The library is set up through its public calls, in an order that matters: directories first,
// then configuration, then the line, and last the port that the line provides.
class RewordedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"work", "programs", "jobs", "store/programs"}) {
      dir_.MakeDirectory(folder);
    }
    DncSetTimeScale(kTimeScale);
    // When an ASSERT in SetUp fails, gtest skips the test body but still runs TearDown, which
    // therefore may meet a port that was never opened.
    ASSERT_EQ(DncSetWorkingDirectory(Path("work/").c_str()), 1);
    SetupConfig(Path("jobs/").c_str(), Path("programs/").c_str(), "", 1, 0, 0, 0);
    line_ = host::SimulatedLine::Start(Path("store/"), {}, 0);
    // The next call takes the port's path from line_, so a line that did not start has to end the
    // set-up here.
    ASSERT_NE(line_, nullptr);
    ASSERT_EQ(fOpenComm(line_->PortPath().c_str(), 7, 4, 0, 0), 1);
  }
  void TearDown() override {
    // The port is closed before the line behind it goes away.
    fCloseComm();
    line_.reset();
    DncSetTimeScale(1);
  }

  std::string Path(const std::string& name) const { return dir_.path() + name; }

  // Builds a new runner for each command and gives it the same program, job and work directories
  // that SetUp gave the library.
  service::CommandResult Run(const service::Command& command) {
    service::CommandRunner runner({Path("programs/"), "", Path("jobs/"), Path("work/")},
                                  {nullptr, nullptr, nullptr, [] { return std::int64_t{0}; }});
    return runner.Run(command);
  }

  test_support::TempDir dir_;
  std::unique_ptr<host::SimulatedLine> line_;
};

// A file the command may or may not replace, as its "replace" says.
struct ReplaceCase {
  const char* name;
  service::Op op;
  bool replace;
  const char* file;  // what the command receives into
  const char* question;
};

// gtest finds this function by its name and prints the case's name in a failure instead of its raw
// bytes.
void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

class ServiceReplaces : public RewordedLibraryTest,
                        public testing::WithParamInterface<ReplaceCase> {};

TEST_P(ServiceReplaces, TheFileAsTheCommandSaysWhateverTheQuestionsWords) {
  const ReplaceCase& c = GetParam();
  // The former file must suit what the command receives: a schedule record for a job, plain
  // program text otherwise.
  const std::string former = c.op == service::Op::kReceiveJobSchedule ? test::Record("J0042", "SR3")
                                                                       : "OLD\r\n";
  dir_.Write(c.file, former);
  // The store gets both a program and a schedule whichever command runs; the command picks the one
  // it needs.
  dir_.Write("store/programs/O0001", "NEW\r\n");
  dir_.Write("store/schedule.dat", test::ScheduleText("J0042"));
  const service::CommandFields fields =
      c.op == service::Op::kReceiveJobSchedule
          ? service::CommandFields{service::ReceiveJobFields{c.replace}}
          : service::CommandFields{service::ReceiveProgramsFields{false, {"O0001"}, c.replace, false}};
  const service::CommandResult result = Run({"c-1", c.op, fields});
  // The copy's words: the run met the other ones.
  ASSERT_FALSE(result.messages.empty());
  EXPECT_EQ(result.messages.front().text, c.question);
  if (c.replace) {
    EXPECT_EQ(result.outcome, ExportOutcome::kCompleted) << result.reason;
    // Checks just that the content changed, because one comparison has to serve both programs and
    // schedules.
    EXPECT_NE(dir_.Read(c.file), former);
  } else {
    // A "replace" of false counts as cancelled, not as failed, and the reason quotes the question
    // as it was really worded.
    EXPECT_EQ(result.outcome, ExportOutcome::kCancelled);
    EXPECT_EQ(result.reason, "the question \"" + std::string(c.question) +
                                 "\" got No from \"replace\": false");
    EXPECT_EQ(dir_.Read(c.file), former);
  }
}

// Runs both commands with "replace" true and false. The function at the end names each test after
// its case, which is why the case names have no spaces: gtest allows none there.
INSTANTIATE_TEST_SUITE_P(
    Questions, ServiceReplaces,
    testing::Values(
        ReplaceCase{"ProgramReplaced", service::Op::kReceiveProgramAndSetup, true, "programs/O0001",
                    "Replace O0001? (reworded)"},
        ReplaceCase{"ProgramKept", service::Op::kReceiveProgramAndSetup, false, "programs/O0001",
                    "Replace O0001? (reworded)"},
        ReplaceCase{"ScheduleReplaced", service::Op::kReceiveJobSchedule, true, "jobs/J0042.SKD",
                    "Replace J0042.SKD? (reworded)"},
        ReplaceCase{"ScheduleKept", service::Op::kReceiveJobSchedule, false, "jobs/J0042.SKD",
                    "Replace J0042.SKD? (reworded)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewordedLibraryTest, TheServiceDeletesTheProgramItsCommandNames) {
  dir_.Write("store/programs/O0001", "G01\r\n");
  const service::CommandResult result =
      Run({"c-2", service::Op::kDeleteSingleProgramAndSetup, service::DeleteProgramFields{1}});
  ASSERT_FALSE(result.messages.empty());
  EXPECT_EQ(result.messages.front().text, "Remove O0001 from the controller? (reworded)");
  EXPECT_EQ(result.outcome, ExportOutcome::kCompleted) << result.reason;
  // The program must be gone from the simulated controller's store, not merely reported as
  // deleted.
  EXPECT_FALSE(dir_.Exists("store/programs/O0001"));
}

// The terminal host answers each question with the next answer of its
// script, whatever the question says.
TEST_F(RewordedLibraryTest, TheTerminalHostAnswersFromItsScript) {
  dir_.Write("store/programs/O0001", "NEW\r\n");
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    // Written again in each round, so both answers start from the same old file.
    dir_.Write("programs/O0001", "OLD\r\n");
    // The script has two answers: the first selects O0001 and the second, yes or no, goes to the
    // overwrite question.
    host::AnswerSource answers(
        host::ParseAnswers(std::string("select=O0001;") + (yes ? "yes" : "no")).answers, false);
    host::ExitReport report;
    {
      // The driver lives just inside this block, so it is gone before the answers and the report
      // it was given are looked at.
      host::ConsoleDriver driver(answers, report, {});
      ReceiveProgramAndSetup();
    }
    // Nothing left over shows that the question was really asked and took its answer.
    EXPECT_TRUE(answers.Unused().empty());
    // Saying no is a normal end too: the status is kExitDone in both rounds, and the file alone
    // shows the difference.
    EXPECT_EQ(report.Status(), host::kExitDone);
    EXPECT_EQ(dir_.Read("programs/O0001"), yes ? "NEW\r\n" : "OLD\r\n");
  }
}

}  // namespace
}  // namespace tessaly
