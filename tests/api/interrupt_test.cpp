// DncInterrupt on the real clock: raised from another thread, or from a
// signal handler that runs there, while the library waits on a line, it
// ends the wait at once, and the send with DLE EOT and the Cancel result.
// The library's time runs a hundred times slow, so that nothing but the
// interruption can end the wait for the controller's answer.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "api/session.h"
#include "platform/pseudo_terminal.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

void InterruptOnSignal(int) { DncInterrupt(); }

// The bytes the PC wrote to the far end until `until` came last, or the
// far end was quiet for ten seconds (a broken library, not a slow one).
std::vector<std::uint8_t> ReadUntil(platform::SerialPort& far, const std::vector<std::uint8_t>& until) {
  std::vector<std::uint8_t> got;
  while (got.size() < until.size() ||
         !std::equal(until.rbegin(), until.rend(), got.rbegin())) {
    if (!far.WaitReadable(10000)) break;
    for (int byte; (byte = far.ReadByte()) >= 0;) got.push_back(static_cast<std::uint8_t>(byte));
  }
  return got;
}

struct Raise {
  const char* name;
  void (*raise)();
};

void PrintTo(const Raise& r, std::ostream* os) { *os << r.name; }

class InterruptOnTheRealClock : public ::testing::TestWithParam<Raise> {
 protected:
  void SetUp() override {
    ::setenv("TESSALY_LOCK_DIR", locks_.path().c_str(), 1);
    ::setenv("TESSALY_UI", "headless", 1);
    ASSERT_EQ(DncSetWorkingDirectory(work_.path().c_str()), 1);
    programs_.Write("O12", "O12\r\nG01 X1.0\r\n");
    SetupConfig("", programs_.path().c_str(), "", 1, 0, 0, 0);
    struct sigaction action {};
    action.sa_handler = InterruptOnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &before_);
    DncSetTimeScale(100);
  }
  void TearDown() override {
    DncSetTimeScale(1);
    ::sigaction(SIGUSR1, &before_, nullptr);
    fCloseComm();
    TheSession().WorkDir() = WorkingDirectory{};
    ::unsetenv("TESSALY_LOCK_DIR");
  }

  test_support::TempDir locks_;
  test_support::TempDir work_;
  test_support::TempDir programs_;
  struct sigaction before_ {};
};

TEST_P(InterruptOnTheRealClock, EndsTheWaitForTheControllerWithDleEotAndTheCancelResult) {
  platform::PseudoTerminal far = platform::OpenPseudoTerminal();
  ASSERT_NE(far.master, nullptr);
  ASSERT_EQ(fOpenComm(far.slave_path.c_str(), 7, 4, 0, 1), 1) << DncPortError();
  std::vector<std::uint8_t> line;
  // Interrupts once the bid is on the line: the library waits for its answer.
  std::thread controller([&] {
    line = ReadUntil(*far.master, {0x05});
    GetParam().raise();
    const std::vector<std::uint8_t> rest = ReadUntil(*far.master, {0x10, 0x04});
    line.insert(line.end(), rest.begin(), rest.end());
  });
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  controller.join();
  EXPECT_EQ(DncResultOutcome(), DNC_CANCELLED);
  EXPECT_EQ(line, (std::vector<std::uint8_t>{0x05, 0x10, 0x04}));
}

INSTANTIATE_TEST_SUITE_P(
    From, InterruptOnTheRealClock,
    ::testing::Values(Raise{"AnotherThread", [] { DncInterrupt(); }},
                      Raise{"ASignalHandler", [] { ::kill(::getpid(), SIGUSR1); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
