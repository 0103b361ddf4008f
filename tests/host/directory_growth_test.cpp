// The watch of the directory a reception writes its program into.
#include "directory_growth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace tessaly::host {
namespace {

class DirectoryGrowthTest : public ::testing::Test {
 protected:
  // The program it replaces is an hour old: whatever is written later has
  // a time of its own, however coarse the file system's clock.
  DirectoryGrowthTest() {
    work_.Write("O0001", std::string(700, 'o'));
    const std::filesystem::path old = work_.path() + "O0001";
    std::filesystem::last_write_time(old, std::filesystem::last_write_time(old) - std::chrono::hours(1));
  }

  void Rename(const std::string& from, const std::string& to) {
    std::filesystem::rename(work_.path() + from, work_.path() + to);
  }

  test_support::TempDir work_;
};

TEST_F(DirectoryGrowthTest, FilesAsTheyWereWhenTheWatchBeganAreNotCounted) {
  DirectoryGrowth growth(work_.path());
  EXPECT_EQ(growth.Written(), 0u);
  work_.Write("~tessaly-1.tmp", "");
  EXPECT_EQ(growth.Written(), 0u);
}

// The library writes beside the program it replaces, then renames into place.
TEST_F(DirectoryGrowthTest, FollowsTheFileBeingWrittenUntilItIsRenamedIntoPlace) {
  DirectoryGrowth growth(work_.path());
  work_.Write("~tessaly-1.tmp", std::string(512, 'x'));
  EXPECT_EQ(growth.Written(), 512u);
  // Once found, the file alone is looked at: a larger stranger beside it
  // is not the reception's.
  work_.Write("O0002", std::string(4096, 's'));
  work_.Write("~tessaly-1.tmp", std::string(1024, 'x'));
  EXPECT_EQ(growth.Written(), 1024u);
  std::filesystem::remove(work_.path() + "O0002");
  Rename("~tessaly-1.tmp", "O0001");
  EXPECT_EQ(growth.Written(), 1024u);
  work_.Write("O0001", std::string(1500, 'x'));
  EXPECT_EQ(growth.Written(), 1500u);
}

}  // namespace
}  // namespace tessaly::host
