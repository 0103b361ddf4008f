// A line whose far end has gone, as when socat or a device server dies or a
// USB adapter is pulled: a pseudo-terminal pair whose master is closed. The
// exchange must end on the hang-up at once, not wait out its time-outs with
// a spinning loop.
#include <gtest/gtest.h>

#include <time.h>

#include <functional>
#include <string>
#include <vector>

#include "api/session.h"
#include "e2e/script.h"
#include "platform/clock.h"
#include "platform/pseudo_terminal.h"
#include "support/error_texts.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

class HungUpLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DncSetWorkingDirectory(work_.path().c_str()), 1);
    SetupConfig("", programs_.path().c_str(), "", 1, 0, 0, 0);
    programs_.Write("O12", "O12\r\nG01 X1.\r\n");
    platform::PseudoTerminal pty = platform::OpenPseudoTerminal();
    ASSERT_NE(pty.master, nullptr) << "no pseudo-terminal could be made";
    ASSERT_EQ(fOpenComm(pty.slave_path.c_str(), 7, 4, 0, 1), 1);
    // `pty` and with it the far end go here.
  }
  void TearDown() override {
    // The port stays fit to be closed.
    EXPECT_EQ(fCloseComm(), 1);
    TheSession().WorkDir() = WorkingDirectory{};
  }

  test_support::TempDir programs_;
  test_support::TempDir work_;
  test::Script script_;
};

struct HangUpCase {
  const char* name;
  std::function<void(test::Script&)> run;
  std::vector<int> errors;
};

void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.name; }

class HungUpOnTheManualClock : public HungUpLineTest,
                               public ::testing::WithParamInterface<HangUpCase> {
 protected:
  HungUpOnTheManualClock() { platform::InstallClock(&clock_); }
  ~HungUpOnTheManualClock() override { platform::InstallClock(nullptr); }

  platform::ManualClock clock_{0};
};

// Waiting out the time-outs would take the library's clock past ten seconds.
TEST_P(HungUpOnTheManualClock, EndsAtOnceWithTheMessagesOfAControllerThatStoppedAnswering) {
  script_.ExpectErrors(GetParam().errors);
  GetParam().run(script_);
  EXPECT_EQ(script_.boxes, test::ErrorTexts(GetParam().errors));
  EXPECT_LT(clock_.NowMs(), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, HungUpOnTheManualClock,
    ::testing::Values(
        HangUpCase{"SendProgram", [](test::Script&) { SendProgramAndSetup("O12"); }, {41, 36}},
        HangUpCase{"ReceiveDirectory", [](test::Script&) { ReceiveDirectory(nullptr); }, {41, 34}}),
    [](const auto& info) { return std::string(info.param.name); });

double ProcessCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// On the real clock the loop must not spin: a spinning send would burn a
// core for the eleven seconds of its bids. The bound is loose on purpose.
TEST_F(HungUpLineTest, FailedSendOnTheRealClockCostsLittleProcessorTime) {
  script_.ExpectErrors({41, 36});
  const double cpu_before = ProcessCpuSeconds();
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  const double cpu_used = ProcessCpuSeconds() - cpu_before;
  EXPECT_EQ(script_.boxes, test::ErrorTexts({41, 36}));
  EXPECT_LT(cpu_used, 1.0);
  RecordProperty("cpu_ms", static_cast<int>(cpu_used * 1000));
}

}  // namespace
}  // namespace tessaly
