// The working directory's lock: one holder at a time across processes, the
// holder named, nothing left held by a process that died, and no hang or
// takeover through a file put in the lock's place.
#include "platform/directory_lock.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/lost_lock_file.h"
#include "support/temp_dir.h"

namespace tessaly::platform {
namespace {

using test_support::TempDir;

// Makes the calling process (a child) run as user `uid` of group `gid`
// alone; false when it cannot.
bool BecomeUser(uid_t uid, gid_t gid) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

// A child process that takes the lock of a directory, as `user` when one is
// given, and holds it until it is killed.
class HoldingChild {
 public:
  explicit HoldingChild(const std::string& directory, std::optional<passwd> user = std::nullopt) {
    int ready[2];
    if (::pipe(ready) != 0) ADD_FAILURE() << "no pipe";
    pid_ = ::fork();
    if (pid_ == 0) {
      if (user && !BecomeUser(user->pw_uid, user->pw_gid)) ::_exit(1);
      DirectoryLock::Refusal refusal;
      const auto lock = DirectoryLock::Take(directory, refusal);
      (void)::write(ready[1], lock ? "y" : "n", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    if (::read(ready[0], &answer, 1) != 1 || answer != 'y') ADD_FAILURE() << "the child got no lock";
    ::close(ready[0]);
  }
  ~HoldingChild() { Kill(); }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  pid_t pid() const { return pid_; }
  // As a crash would end it: no destructor runs.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

TEST(DirectoryLock, AnotherProcessIsRefusedAndNamedUntilTheHolderDies) {
  const TempDir dir;
  HoldingChild child(dir.path());
  DirectoryLock::Refusal refusal;
  EXPECT_EQ(DirectoryLock::Take(dir.path(), refusal), nullptr);
  EXPECT_EQ(refusal.holder, child.pid());
  EXPECT_EQ(refusal.path, dir.path() + "TESSALY.LCK");
  child.Kill();
  const auto lock = DirectoryLock::Take(dir.path(), refusal);
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->Guards(dir.path()));
}

TEST(DirectoryLock, TheLockFileNamesItsHolderAndIsEmptiedOnRelease) {
  const TempDir dir;
  DirectoryLock::Refusal refusal;
  // A former holder's longer text must not trail the pid.
  dir.Write("TESSALY.LCK", "leftover text of some length\n");
  auto lock = DirectoryLock::Take(dir.path(), refusal);
  ASSERT_NE(lock, nullptr);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%10ld\n", static_cast<long>(::getpid()));
  EXPECT_EQ(dir.Read("TESSALY.LCK"), expected);
  lock.reset();
  EXPECT_EQ(dir.Read("TESSALY.LCK"), "");
  EXPECT_NE(DirectoryLock::Take(dir.path(), refusal), nullptr);
}

TEST(DirectoryLock, GuardsItsDirectoryByAnyNameOnly) {
  const TempDir dir;
  const TempDir other;
  DirectoryLock::Refusal refusal;
  const auto lock = DirectoryLock::Take(dir.path(), refusal);
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->Guards(dir.path() + "./"));
  EXPECT_FALSE(lock->Guards(other.path()));
  // A second open of the same lock is refused even within its own process,
  // which is why the library hands out the lock it holds.
  EXPECT_EQ(DirectoryLock::Take(dir.path() + "./", refusal), nullptr);
  EXPECT_EQ(refusal.holder, ::getpid());
}

// A FIFO would hang the open, a symbolic link would lock (and write into)
// some other file: both count as held by someone unknown.
TEST(DirectoryLock, AFilePutInItsPlaceIsHeldBySomeoneUnknown) {
  const TempDir dir;
  struct Case {
    const char* name;
    bool (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"fifo", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }},
      {"symlink", [](const std::string& path) { return ::symlink("elsewhere", path.c_str()) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "TESSALY.LCK";
    ASSERT_TRUE(c.make(path));
    DirectoryLock::Refusal refusal;
    EXPECT_EQ(DirectoryLock::Take(dir.path(), refusal), nullptr);
    EXPECT_EQ(refusal.holder, 0);
    EXPECT_EQ(refusal.path, path);
    ::unlink(path.c_str());
  }
}

// A shared directory (group- or world-writable) where the lock file belongs
// to another user: a user who may not write that file must be kept out
// while it is held, and hold it as well as its owner can. Needs root, to
// act as the other user.
class ForeignLockFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    nobody_ = *nobody;
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  }
  // The lock file, root's, with `mode`.
  void MakeLockFile(mode_t mode) const {
    dir_.Write("TESSALY.LCK", "");
    ASSERT_EQ(::chmod(LockPath().c_str(), mode), 0);
  }
  std::string LockPath() const { return dir_.path() + "TESSALY.LCK"; }
  // What Take gives user nobody: "locked", or "refused", the holder and the
  // reason.
  std::optional<std::string> TakenByNobody() const {
    return test::TextFromChild([this]() -> std::optional<std::string> {
      if (!BecomeUser(nobody_.pw_uid, nobody_.pw_gid)) return std::nullopt;
      DirectoryLock::Refusal refusal;
      if (DirectoryLock::Take(dir_.path(), refusal) != nullptr) return "locked";
      return "refused " + std::to_string(refusal.holder) + " " + refusal.reason;
    });
  }

  TempDir dir_;
  passwd nobody_{};
};

TEST_F(ForeignLockFile, HeldByItsOwnerKeepsOutAUserWhoMayOnlyReadIt) {
  DirectoryLock::Refusal refusal;
  const auto lock = DirectoryLock::Take(dir_.path(), refusal);
  ASSERT_NE(lock, nullptr);
  ASSERT_EQ(::chmod(LockPath().c_str(), 0644), 0);
  EXPECT_EQ(TakenByNobody(), "refused " + std::to_string(::getpid()) + " ");
}

TEST_F(ForeignLockFile, IsHeldForReadingByAUserWhoMayNotWriteIt) {
  MakeLockFile(0644);
  HoldingChild child(dir_.path(), nobody_);
  DirectoryLock::Refusal refusal;
  EXPECT_EQ(DirectoryLock::Take(dir_.path(), refusal), nullptr);
  EXPECT_EQ(refusal.reason, "");
  child.Kill();
  EXPECT_NE(DirectoryLock::Take(dir_.path(), refusal), nullptr);
}

TEST_F(ForeignLockFile, ThatCannotBeReadEitherRefusesWithTheReason) {
  MakeLockFile(0600);
  EXPECT_EQ(TakenByNobody(), "refused 0 Permission denied");
}

// The holder's file removed or replaced under it no longer keeps anyone
// out: the holder finds its lock lost, for that directory only.
TEST(DirectoryLock, IsLostWhenItsFileIsRemovedOrReplaced) {
  for (const test::LockFileLoss& loss : test::kLockFileLosses) {
    SCOPED_TRACE(loss.name);
    const TempDir dir;
    const TempDir other;
    DirectoryLock::Refusal refusal;
    const auto lock = DirectoryLock::Take(dir.path(), refusal);
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->Lost(dir.path()));
    loss.lose(dir.path() + "TESSALY.LCK");
    EXPECT_TRUE(lock->Lost(dir.path()));
    EXPECT_FALSE(lock->Lost(other.path()));
    EXPECT_NE(DirectoryLock::Take(dir.path(), refusal), nullptr);
  }
}

// Where nothing can be written, nothing needs keeping out: the lock is
// given, empty, and the exports report their own file errors.
TEST(DirectoryLock, AMissingDirectoryGetsAnEmptyLock) {
  const TempDir dir;
  DirectoryLock::Refusal refusal;
  const auto lock = DirectoryLock::Take(dir.path() + "missing/", refusal);
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(lock->Guards(dir.path() + "missing/"));
}

}  // namespace
}  // namespace tessaly::platform
