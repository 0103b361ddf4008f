// fOpenComm among other serial programs: the UUCP lock files they share,
// and the reason a port did not open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/comm_port.h"
#include "link/serial.h"
#include "platform/pseudo_terminal.h"
#include "platform/uucp_lock.h"
#include "support/child_process.h"
#include "support/recording_driver.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string LockText(long pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

// A process id that no process has any more.
long GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The library's port is a pseudo-terminal's slave; lock files go into a
// directory of the test's own.
class UucpLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(pty_.master, nullptr);
    ::setenv("TESSALY_LOCK_DIR", locks_.path().c_str(), 1);
  }
  void TearDown() override {
    port_.CloseComm();
    ::unsetenv("TESSALY_LOCK_DIR");
  }

  std::string LockName() const { return platform::LockFileName(pty_.slave_path); }
  int Open() { return port_.OpenComm(pty_.slave_path, 7, 4, 0, 0); }

  test::RecordingDriver driver_;
  test_support::TempDir locks_;
  platform::PseudoTerminal pty_ = platform::OpenPseudoTerminal();
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
};

TEST_F(UucpLocks, NameIsTheDevicePathBelowDev) {
  EXPECT_EQ(platform::LockFileName("/dev/null"), "LCK..null");
  EXPECT_EQ(LockName(), "LCK.." + pty_.slave_path.substr(5).replace(3, 1, "_"));
}

TEST_F(UucpLocks, OpenHoldsItsOwnLockUntilClose) {
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(locks_.Read(LockName()), LockText(::getpid()));
  EXPECT_EQ(port_.PortError(), "");
  EXPECT_EQ(port_.CloseComm(), 1);
  EXPECT_FALSE(locks_.Exists(LockName()));
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(UucpLocks, LockOfALiveProcessRefusesWithItsReason) {
  const long holder = ::getppid();
  locks_.Write(LockName(), LockText(holder));
  EXPECT_EQ(port_.CheckComm(pty_.slave_path), 0);
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(port_.Line().Port(), nullptr);
  EXPECT_THAT(driver_.Messages(),
              ElementsAre(test::ShownMessage{"Invalid Communication Handle", 0}));
  EXPECT_EQ(port_.PortError(), pty_.slave_path + ": held by process " + std::to_string(holder) +
                             " (lock file " + locks_.path() + "/" + LockName() + ")");
  // The other program's lock stays as it was.
  EXPECT_EQ(locks_.Read(LockName()), LockText(holder));
}

TEST_F(UucpLocks, StaleLocksAreTakenOver) {
  // An empty lock, ones that name no process (beyond the largest pid, one
  // that a cast would make pid 1, another -1), and one of a process that
  // has ended.
  for (const std::string& stale :
       {std::string(), std::string("garbage\n"), std::string("4294967297\n"),
        std::string("4294967295\n"), LockText(GonePid())}) {
    SCOPED_TRACE(stale);
    locks_.Write(LockName(), stale);
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(locks_.Read(LockName()), LockText(::getpid()));
    port_.CloseComm();
  }
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(UucpLocks, PortHeldInThisProcessIsRefusedByItsLock) {
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(port_.CheckComm(pty_.slave_path), 0);
  EXPECT_THAT(port_.PortError(), HasSubstr("held by process " + std::to_string(::getpid())));
  // The refused open leaves the holder's lock in place.
  EXPECT_EQ(locks_.Read(LockName()), LockText(::getpid()));
}

TEST_F(UucpLocks, WithoutALockDirectoryThePortStillOpens) {
  ::setenv("TESSALY_LOCK_DIR", (locks_.path() + "missing").c_str(), 1);
  EXPECT_EQ(Open(), 1);
  EXPECT_EQ(port_.CheckComm(pty_.slave_path), 0);  // the exclusive open still guards it
}

// A FIFO, a symbolic link or a directory by the lock's name is no lock we
// can read: the open refuses at once (a FIFO opened for reading would wait
// for a writer for ever) and leaves it in place.
TEST_F(UucpLocks, LockThatIsNoRegularFileRefusesAtOnce) {
  const std::string path = locks_.path() + "/" + LockName();
  const std::vector<std::pair<const char*, std::function<int()>>> cases = {
      {"fifo", [&] { return ::mkfifo(path.c_str(), 0644); }},
      {"symlink to a stale lock", [&] {
         locks_.Write("elsewhere", LockText(GonePid()));
         return ::symlink((locks_.path() + "elsewhere").c_str(), path.c_str());
       }},
      {"dangling symlink", [&] { return ::symlink("/nonexistent", path.c_str()); }},
      {"directory", [&] { return ::mkdir(path.c_str(), 0755); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(make(), 0);
    // In a child, which a hang ends.
    EXPECT_EQ(test::TextFromChild([&]() -> std::optional<std::string> {
                if (Open() != 0) return std::nullopt;
                return port_.PortError();
              }),
              pty_.slave_path + ": held by someone unknown (lock file " + path +
                  " is not a regular file)");
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    ::rmdir(path.c_str());
    ::unlink(path.c_str());
  }
}

TEST(LockPid, OnlyDecimalDigitsBetweenBlanksNameAProcess) {
  const struct {
    const char* text;
    std::optional<long> pid;
  } cases[] = {
      {"      1234\n", 1234},  {"1234", 1234},     {"\t42\r\n", 42},     {"0000000007\n", 7},
      {"4194304\n", 4194304}, {"1", 1},           {"4194305", {}},       {"4294967297", {}},
      {"4294967295", {}},      {"99999999999999999999", {}},              {"0", {}},
      {"-1", {}},              {"+5", {}},         {"12a", {}},           {"0x10", {}},
      {"1 2", {}},             {"", {}},           {"  \n", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ParseLockPid(c.text), c.pid) << '"' << c.text << '"';
  }
  EXPECT_EQ(platform::ParseLockPid(std::string_view("12\0", 3)), std::nullopt);
}

// Another program's lock put in place of ours (after it judged ours stale)
// is not ours to remove.
TEST_F(UucpLocks, CloseRemovesOnlyALockFileOfItsOwn) {
  ASSERT_EQ(Open(), 1);
  const std::string other = LockText(::getppid());
  ASSERT_EQ(::unlink((locks_.path() + "/" + LockName()).c_str()), 0);
  locks_.Write(LockName(), other);
  EXPECT_EQ(port_.CloseComm(), 1);
  EXPECT_EQ(locks_.Read(LockName()), other);
}

// Openers started at one moment against a stale lock: each trial ends with
// exactly one of them holding the port, and its lock file in place until it
// lets go.
TEST_F(UucpLocks, OpenersRacingForAStaleLockLeaveOneHolderWithItsLockFile) {
  constexpr int kTrials = 200;
  constexpr int kOpeners = 3;
  struct Verdict {
    pid_t pid;
    bool holds;
  };
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    locks_.Write(LockName(), LockText(GonePid()));
    int start[2], verdicts[2], release[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(verdicts), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::vector<pid_t> openers;
    for (int i = 0; i < kOpeners; ++i) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(start[1]);
        ::close(release[1]);
        char go = 0;
        (void)::read(start[0], &go, 1);  // the end of file starts every opener at once
        std::string error;
        std::optional<platform::UucpLock> lock = platform::UucpLock::Take(pty_.slave_path, error);
        const Verdict verdict{::getpid(), lock.has_value()};
        (void)::write(verdicts[1], &verdict, sizeof verdict);
        (void)::read(release[0], &go, 1);
        lock.reset();
        ::_exit(0);
      }
      openers.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    ::close(verdicts[1]);
    ::close(release[0]);
    std::vector<pid_t> holders;
    Verdict verdict{};
    for (int i = 0; i < kOpeners && ::read(verdicts[0], &verdict, sizeof verdict) == sizeof verdict;
         ++i) {
      if (verdict.holds) holders.push_back(verdict.pid);
    }
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(locks_.Read(LockName()), LockText(holders[0]));
    ::close(release[1]);
    for (const pid_t child : openers) ::waitpid(child, nullptr, 0);
    ::close(verdicts[0]);
    EXPECT_FALSE(locks_.Exists(LockName()));  // the holder took its file away
    if (HasFailure()) break;
  }
}

struct ReasonCase {
  const char* port;
  const char* reason;
};

TEST_F(UucpLocks, ReasonOfAPortThatDoesNotOpen) {
  const ReasonCase cases[] = {
      {"/nonexistent/ttyX", "/nonexistent/ttyX: No such file or directory"},
      {"/dev/null", "/dev/null: not a terminal"},
      {"COM77", "/dev/ttyS76: No such file or directory"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(Open(), 1);  // a success forgets the last reason
    EXPECT_EQ(port_.PortError(), "");
    EXPECT_EQ(port_.OpenComm(c.port, 7, 4, 0, 0), 0);
    EXPECT_EQ(port_.PortError(), c.reason);
    EXPECT_EQ(port_.CheckComm(c.port), 0);
    EXPECT_EQ(port_.PortError(), c.reason);
  }
  EXPECT_FALSE(locks_.Exists(platform::LockFileName("/dev/null")));
}

}  // namespace
}  // namespace tessaly
