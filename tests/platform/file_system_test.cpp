/*
 * Checks the file system's queries, removal, renaming and listing against a real temporary
 * directory. TempDir prepares the files and inspects them afterwards without going through files_,
 * so a change is confirmed on the disk and not just by the return value. Most tests pass native
 * paths; two first give a drive letter a root in test_files_.drives and then use DOS paths, which
 * must reach the same files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace tessaly::platform {
namespace {

using test_support::TempDir;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Sets both the access and the modification time, in whole seconds. A failed assertion here
// returns from this helper only, and the calling test goes on.
void SetModifiedTime(const std::string& path, std::int64_t seconds) {
  const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

class FileSystemTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return tmp_.path() + name; }

  TempDir tmp_;
  test::TestFiles test_files_;
  // Refers into test_files_, which must therefore be declared first.
  RealFileSystem& files_ = test_files_.machine;
};

TEST_F(FileSystemTest, ExistenceOfFilesAndDirectories) {
  tmp_.Write("FILE.DAT", "x");
  tmp_.MakeDirectory("DIR");
  const struct {
    const char* name;
    bool exists;
    bool directory;
  } cases[] = {
      {"FILE.DAT", true, false},
      {"DIR", true, true},
      {"MISSING", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files_.PathExists(PathOf(c.name)), c.exists) << c.name;
    EXPECT_EQ(files_.IsDirectory(PathOf(c.name)), c.directory) << c.name;
  }
}

TEST_F(FileSystemTest, RemoveTakesFilesOnly) {
  tmp_.Write("OLD.DAT", "x");
  tmp_.MakeDirectory("DIR");
  EXPECT_TRUE(files_.RemoveFile(PathOf("OLD.DAT")));
  EXPECT_FALSE(tmp_.Exists("OLD.DAT"));
  // Removing a file that is already gone is a failure, not a silent success.
  EXPECT_FALSE(files_.RemoveFile(PathOf("OLD.DAT")));
  // An empty directory is refused too, although C's remove would delete it.
  EXPECT_FALSE(files_.RemoveFile(PathOf("DIR")));
  EXPECT_TRUE(tmp_.Exists("DIR"));
}

TEST_F(FileSystemTest, RenameReplacesAnExistingTarget) {
  tmp_.Write("TMP.DAT", "new");
  tmp_.Write("O0042.PRG", "old");
  EXPECT_TRUE(files_.RenameFile(PathOf("TMP.DAT"), PathOf("O0042.PRG")));
  EXPECT_FALSE(tmp_.Exists("TMP.DAT"));
  EXPECT_EQ(tmp_.Read("O0042.PRG"), "new");
  // The source is gone after the first rename, so this one fails, and it must do so without
  // harming the target.
  EXPECT_FALSE(files_.RenameFile(PathOf("TMP.DAT"), PathOf("O0042.PRG")));
  EXPECT_EQ(tmp_.Read("O0042.PRG"), "new");
}

TEST_F(FileSystemTest, ModifiedTimeIsTheFilesTime) {
  // A time well in the past, so that a result taken from the present moment could not match.
  constexpr std::int64_t kStamp = 1000000000;  // 2001-09-09
  tmp_.Write("O0042.SET", "x");
  SetModifiedTime(PathOf("O0042.SET"), kStamp);
  EXPECT_EQ(files_.FileModifiedTime(PathOf("O0042.SET")), kStamp);
  auto file = files_.Open(PathOf("O0042.SET"), "rb");
  ASSERT_NE(file, nullptr);
  // The open file and the path query must agree on the time.
  EXPECT_EQ(file->ModifiedTime(), kStamp);
  // 0 stands for a file that is not there.
  EXPECT_EQ(files_.FileModifiedTime(PathOf("MISSING.SET")), 0);
}

TEST_F(FileSystemTest, ListsMatchingFilesWithoutCaseOrDirectories) {
  for (const char* name : {"ABC.NCP", "O0010.NCP", "o0002.ncp", "PART.TXT", "NCP"}) {
    tmp_.Write(name, "");
  }
  // Its name fits "*.NCP", "?.NCP" and "*", so it would show up in those lists if directories were
  // not left out; "?.NCP" has no other match.
  tmp_.MakeDirectory("X.NCP");
  // Names are matched without regard to case but come back as they are stored, "o0002.ncp" in
  // lower case. The file "NCP" has no dot and so fits only "*".
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.NCP", {"ABC.NCP", "O0010.NCP", "o0002.ncp"}},
      {"*.ncp", {"ABC.NCP", "O0010.NCP", "o0002.ncp"}},
      {"O00?0.NCP", {"O0010.NCP"}},
      {"?.NCP", {}},
      {"*", {"ABC.NCP", "O0010.NCP", "o0002.ncp", "PART.TXT", "NCP"}},
      {"PART.TXT", {"PART.TXT"}},
      {"*T*.*", {"PART.TXT"}},
  };
  for (const auto& c : cases) {
    // Both lists are sorted before comparing, so the test does not depend on the order in which
    // the directory is read.
    std::vector<std::string> listed = files_.ListMatching(tmp_.path(), c.pattern);
    std::vector<std::string> expected = c.names;
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << c.pattern;
  }
}

TEST_F(FileSystemTest, ListingThroughTheDriveMapAndOfMissingDirectories) {
  tmp_.Write("O0001.NCP", "");
  ASSERT_TRUE(test_files_.drives.SetDriveRoot('B', tmp_.path()));
  EXPECT_THAT(files_.ListMatching("B:\\", "*.NCP"), UnorderedElementsAre("O0001.NCP"));
  // A missing directory, or a file given in place of one, yields an empty list and not an error.
  EXPECT_THAT(files_.ListMatching(PathOf("NO_SUCH_DIR"), "*.NCP"), IsEmpty());
  EXPECT_THAT(files_.ListMatching(PathOf("O0001.NCP"), "*"), IsEmpty());
}

TEST_F(FileSystemTest, QueriesGoThroughTheDriveMap) {
  ASSERT_TRUE(test_files_.drives.SetDriveRoot('C', tmp_.path()));
  tmp_.MakeDirectory("KLD7F");
  tmp_.Write("KLD7F/A.PRG", "a");
  EXPECT_TRUE(files_.IsDirectory("C:\\KLD7F"));
  EXPECT_TRUE(files_.PathExists("C:\\KLD7F\\A.PRG"));
  // Compared with 0 because that is the answer for a missing file, and so for a path that was not
  // mapped.
  EXPECT_NE(files_.FileModifiedTime("C:\\KLD7F\\A.PRG"), 0);
  // Both the old and the new name have to go through the map.
  EXPECT_TRUE(files_.RenameFile("C:\\KLD7F\\A.PRG", "C:\\KLD7F\\B.PRG"));
  EXPECT_TRUE(files_.RemoveFile("C:\\KLD7F\\B.PRG"));
  EXPECT_FALSE(tmp_.Exists("KLD7F/A.PRG"));
  EXPECT_FALSE(tmp_.Exists("KLD7F/B.PRG"));
}

// Longer than any fixed path buffer the system once had.
TEST_F(FileSystemTest, CurrentDirectoryOfAnyLength) {
  // Three levels of 120 characters and two separators make 362 below the temporary directory,
  // while each single name stays within the usual limit of 255.
  const std::string level(120, 'd');
  const std::string deep = level + "/" + level + "/" + level;
  tmp_.MakeDirectory(deep);
  const std::filesystem::path before = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is put back right after the one call
  // and before the check.
  std::filesystem::current_path(PathOf(deep));
  const std::string current = files_.CurrentDirectory();
  std::filesystem::current_path(before);
  // The system reports the directory with symbolic links resolved, so the expected path is made
  // canonical as well.
  EXPECT_EQ(current, std::filesystem::canonical(PathOf(deep)).string());
}

}  // namespace
}  // namespace tessaly::platform
