// One working directory serves one process: while another process holds it,
// fOpenComm and the exports that use the exchange files touch neither the
// line nor the files and say who holds it; the port keeps it held.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "api/session.h"
#include "platform/directory_lock.h"
#include "platform/memory_line.h"
#include "platform/serial_port.h"
#include "support/child_process.h"
#include "support/lost_lock_file.h"
#include "support/recording_driver.h"
#include "support/session_files.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

using test_support::TempDir;

// Runs `job` in a child process; its exit status.
template <typename Job>
int InChild(Job job) {
  const pid_t child = ::fork();
  // The child leaves by _exit, which skips the exit handlers and the flushing of buffers copied
  // from the parent; otherwise test output could appear twice.
  if (child == 0) ::_exit(job());
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which no exit status can be, as those run from 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks from a child process, because the lock keeps out other processes while the holder's own
// calls go on. The child reports 0 when it got the lock, and its hold ends with it.
bool OtherProcessCanLock(const std::string& directory) {
  return InChild([&directory] {
           platform::DirectoryLock::Refusal refusal;
           return platform::DirectoryLock::Take(directory, refusal) ? 0 : 1;
         }) == 0;
}

class WorkDirLock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DncSetWorkingDirectory(work_.path().c_str()), 1);
    // Stands in for the real port: it counts the opens and hands out the PC end of a line in
    // memory, so a test can tell that a refused open never reached the port.
    platform::InstallPortOpener([this](const std::string&) {
      ++opens_;
      return line_->OpenEnd(platform::End::kPc);
    });
  }
  void TearDown() override {
    // The port is closed first, since an open port holds the working directory's lock, and only
    // then are the opener and the session's directory put back for the next test.
    fCloseComm();
    platform::InstallPortOpener(nullptr);
    TheSession().WorkDir() = WorkingDirectory{};
    // Without a holder there is nothing to end. The check matters, as kill with 0 would signal the
    // whole process group and with -1, the result of a failed fork, every process it may reach.
    if (holder_ <= 0) return;
    ::kill(holder_, SIGKILL);
    ::waitpid(holder_, nullptr, 0);
  }
  // Another process takes the working directory and keeps it.
  void HeldElsewhere() {
    // The pipe makes the parent wait until the child has been through Take; without it the test
    // could reach the directory first.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    holder_ = ::fork();
    if (holder_ == 0) {
      platform::DirectoryLock::Refusal refusal;
      // The lock lives as long as this variable, so the child pauses in the same scope until
      // TearDown kills it.
      const auto lock = platform::DirectoryLock::Take(work_.path(), refusal);
      (void)::write(ready[1], "r", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char got = 0;
    // If the child ends before it writes, read returns 0 instead of blocking, because the parent
    // has already closed its own writing end.
    const ssize_t read = ::read(ready[0], &got, 1);
    ::close(ready[0]);
    ASSERT_EQ(read, 1) << "the holder ended at once";
  }

  TempDir work_;
  std::shared_ptr<platform::MemoryLine> line_ = platform::MemoryLine::Create();
  int opens_ = 0;
  pid_t holder_ = 0;
  test::RecordingDriver driver_;
};

TEST_F(WorkDirLock, AnotherHolderRefusesTheOpenAndTheExportsBeforeTheyTouchAnything) {
  HeldElsewhere();
  const std::string pid = std::to_string(holder_);
  EXPECT_EQ(fOpenComm("COM1", 7, 4, 0, 0), 0);
  EXPECT_EQ(opens_, 0) << "the port was opened";
  EXPECT_EQ(std::string(DncPortError()), work_.path() +
                                             ": the working directory is held by process " + pid +
                                             " (lock file " + work_.path() + "TESSALY.LCK)");
  EXPECT_EQ(DncWorkingDirectoryHolder(), holder_);
  EXPECT_EQ(ReceiveDirectory(nullptr), 0);
  SendProgramAndSetup("O1002");
  EXPECT_FALSE(work_.Exists("CNCDIR.DAT"));
  EXPECT_FALSE(work_.Exists("SETUP.DAT"));
  const std::string shown = "The working directory " + work_.path() + " is in use by process " +
                            pid + ".\nGive each machine a working directory of its own.";
  // One box for each of the three refused calls: fOpenComm, ReceiveDirectory and
  // SendProgramAndSetup.
  EXPECT_EQ(driver_.Texts(), (std::vector<std::string>{shown, shown, shown}));
}

TEST_F(WorkDirLock, ARefusedExportReadsAsRefusedWithTheHoldAsItsReason) {
  HeldElsewhere();
  SendProgramAndSetup("O1002");
  EXPECT_EQ(DncResultOutcome(), DNC_REFUSED);
  char reason[512];
  EXPECT_GT(DncResultReason(reason, sizeof reason), 0);
  EXPECT_STREQ(reason, DncPortError());
}

TEST_F(WorkDirLock, ThePortHoldsTheDirectoryUntilItCloses) {
  ASSERT_EQ(fOpenComm("COM1", 7, 4, 0, 0), 1);
  // Zero means that no other process is in the way; the hold of this process's own port is not
  // reported.
  EXPECT_EQ(DncWorkingDirectoryHolder(), 0);
  EXPECT_FALSE(OtherProcessCanLock(work_.path()));
  // The process's own exports go on under the lock its port holds.
  EXPECT_EQ(IsDirectoryExist(work_.path().c_str()), 1);
  // An export that runs while the port is open must leave the port's lock in place when it
  // returns, which the next two checks confirm.
  DeleteSingleProgramAndSetup();
  EXPECT_EQ(DncWorkingDirectoryHolder(), 0);
  EXPECT_FALSE(OtherProcessCanLock(work_.path()));
  EXPECT_EQ(fCloseComm(), 1);
  EXPECT_TRUE(OtherProcessCanLock(work_.path()));
}

// A lock file removed or replaced under the port's hold keeps nobody out;
// the next export notices and makes it again, and the port holds that one.
TEST_F(WorkDirLock, ALockFileRemovedOrReplacedIsMadeAgainByTheNextExport) {
  for (const test::LockFileLoss& loss : test::kLockFileLosses) {
    SCOPED_TRACE(loss.name);
    ASSERT_EQ(fOpenComm("COM1", 7, 4, 0, 0), 1);
    loss.lose(work_.path() + "TESSALY.LCK");
    DeleteSingleProgramAndSetup();
    EXPECT_EQ(DncWorkingDirectoryHolder(), 0);
    EXPECT_FALSE(OtherProcessCanLock(work_.path()));
    EXPECT_EQ(std::strtol(work_.Read("TESSALY.LCK").c_str(), nullptr, 10), ::getpid());
    EXPECT_EQ(fCloseComm(), 1);
    EXPECT_TRUE(OtherProcessCanLock(work_.path()));
  }
}

// Another user's lock file that this one may not even read: the open is
// refused with the reason, before the port is touched. Needs root, to act as
// the other user.
TEST_F(WorkDirLock, ALockFileThatCannotBeOpenedRefusesTheOpenWithTheReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  ASSERT_EQ(::chmod(work_.path().c_str(), 0777), 0);
  work_.Write("TESSALY.LCK", "");
  ASSERT_EQ(::chmod((work_.path() + "TESSALY.LCK").c_str(), 0600), 0);
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const std::optional<std::string> seen = test::TextFromChild([&]() -> std::optional<std::string> {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return std::nullopt;
    const int opened = fOpenComm("COM1", 7, 4, 0, 0);
    return std::to_string(opened) + " " + std::to_string(opens_) + " " +
           std::to_string(DncWorkingDirectoryHolder()) + "\n" + DncPortError() + "\n" +
           driver_.Texts().at(0);
  });
  const std::string lock_file = work_.path() + "TESSALY.LCK";
  EXPECT_EQ(seen, "0 0 -1\n" + work_.path() + ": the working directory cannot be locked (lock file " +
                      lock_file + ": Permission denied)\nThe working directory " + work_.path() +
                      " cannot be locked (lock file " + lock_file +
                      ": Permission denied).\nGive each machine a working directory of its own.");
}

TEST_F(WorkDirLock, AFailedOpenLetsTheDirectoryGo) {
  // An opener that returns null makes the open fail, and the directory must then be free again, or
  // it would stay locked with no port to close.
  platform::InstallPortOpener([](const std::string&) { return nullptr; });
  EXPECT_EQ(fOpenComm("COM1", 7, 4, 0, 0), 0);
  EXPECT_TRUE(OtherProcessCanLock(work_.path()));
}

TEST(WorkingDirectory, IsSetToAnExistingDirectoryOnly) {
  const TempDir dir;
  WorkingDirectory& work_dir = TheSession().WorkDir();
  // The session is shared by the tests in this process, so the path is cleared first; the empty
  // path below then shows that refused calls recorded nothing.
  work_dir = WorkingDirectory{};
  EXPECT_EQ(DncSetWorkingDirectory((dir.path() + "missing").c_str()), 0);
  EXPECT_EQ(DncSetWorkingDirectory(""), 0);
  EXPECT_EQ(work_dir.Path(), "");
  // The slash is cut off to show that the call puts it back, as file names are appended directly
  // to the path.
  const std::string without_slash = dir.path().substr(0, dir.path().size() - 1);
  EXPECT_EQ(DncSetWorkingDirectory(without_slash.c_str()), 1);
  EXPECT_EQ(work_dir.Path(), dir.path());
  work_dir = WorkingDirectory{};
}

// A relative directory lies below the current one: while that cannot be
// read, it lies nowhere that can be named.
TEST(WorkingDirectory, ARelativeDirectoryIsRefusedWhileTheCurrentOneIsUnknown) {
  const TempDir dir;
  dir.MakeDirectory("work");
  const std::string before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  WorkingDirectory& work_dir = TheSession().WorkDir();
  work_dir = WorkingDirectory{};
  {
    test::SessionFiles files;
    files.faults.FailCall(platform::FileCall::kCurrentDirectory, 1);
    EXPECT_EQ(DncSetWorkingDirectory("work"), 0);
  }
  EXPECT_EQ(work_dir.Path(), "");
  EXPECT_EQ(DncSetWorkingDirectory("work"), 1);
  std::filesystem::current_path(before);
  EXPECT_EQ(work_dir.Path(), std::filesystem::canonical(dir.path()).string() + "/work/");
  work_dir = WorkingDirectory{};
}

}  // namespace
}  // namespace tessaly
