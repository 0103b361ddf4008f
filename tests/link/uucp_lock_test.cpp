// fOpenComm among other serial programs: the UUCP lock files they share,
// and the reason a port did not open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/comm_port.h"
#include "link/serial.h"
#include "platform/pseudo_terminal.h"
#include "platform/uucp_lock.h"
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
    CloseComm();
    ::unsetenv("TESSALY_LOCK_DIR");
  }

  std::string LockName() const { return platform::LockFileName(pty_.slave_path); }
  int Open() { return OpenComm(pty_.slave_path, 7, 4, 0, 0); }

  test::RecordingDriver driver_;
  test_support::TempDir locks_;
  platform::PseudoTerminal pty_ = platform::OpenPseudoTerminal();
};

TEST_F(UucpLocks, NameIsTheDevicePathBelowDev) {
  EXPECT_EQ(platform::LockFileName("/dev/null"), "LCK..null");
  EXPECT_EQ(LockName(), "LCK.." + pty_.slave_path.substr(5).replace(3, 1, "_"));
}

TEST_F(UucpLocks, OpenHoldsItsOwnLockUntilClose) {
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(locks_.Read(LockName()), LockText(::getpid()));
  EXPECT_EQ(PortError(), "");
  EXPECT_EQ(CloseComm(), 1);
  EXPECT_FALSE(locks_.Exists(LockName()));
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(UucpLocks, LockOfALiveProcessRefusesWithItsReason) {
  const long holder = ::getppid();
  locks_.Write(LockName(), LockText(holder));
  EXPECT_EQ(CheckComm(pty_.slave_path), 0);
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(g_hComm, nullptr);
  EXPECT_THAT(driver_.Messages(),
              ElementsAre(test::ShownMessage{"Invalid Communication Handle", 0}));
  EXPECT_EQ(PortError(), pty_.slave_path + ": held by process " + std::to_string(holder) +
                             " (lock file " + locks_.path() + "/" + LockName() + ")");
  // The other program's lock stays as it was.
  EXPECT_EQ(locks_.Read(LockName()), LockText(holder));
}

TEST_F(UucpLocks, StaleLocksAreTakenOver) {
  // An empty lock, one that names no process, and one of a process that
  // has ended.
  for (const std::string& stale : {std::string(), std::string("garbage\n"), LockText(GonePid())}) {
    SCOPED_TRACE(stale);
    locks_.Write(LockName(), stale);
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(locks_.Read(LockName()), LockText(::getpid()));
    CloseComm();
  }
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(UucpLocks, PortHeldInThisProcessIsRefusedByItsLock) {
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(CheckComm(pty_.slave_path), 0);
  EXPECT_THAT(PortError(), HasSubstr("held by process " + std::to_string(::getpid())));
  // The refused open leaves the holder's lock in place.
  EXPECT_EQ(locks_.Read(LockName()), LockText(::getpid()));
}

TEST_F(UucpLocks, WithoutALockDirectoryThePortStillOpens) {
  ::setenv("TESSALY_LOCK_DIR", (locks_.path() + "missing").c_str(), 1);
  EXPECT_EQ(Open(), 1);
  EXPECT_EQ(CheckComm(pty_.slave_path), 0);  // the exclusive open still guards it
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
    EXPECT_EQ(PortError(), "");
    EXPECT_EQ(OpenComm(c.port, 7, 4, 0, 0), 0);
    EXPECT_EQ(PortError(), c.reason);
    EXPECT_EQ(CheckComm(c.port), 0);
    EXPECT_EQ(PortError(), c.reason);
  }
  EXPECT_FALSE(locks_.Exists(platform::LockFileName("/dev/null")));
}

}  // namespace
}  // namespace tessaly
