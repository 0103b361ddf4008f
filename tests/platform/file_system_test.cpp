/*
 * Checks the path-based file calls (existence, removal, renaming, times, wildcard listing and the
 * current directory) against a temporary directory filled by each test. Expected outcomes are
 * confirmed by looking at the disk through the TempDir helper, not only by the returned values.
 * Paths are given both as host paths and as drive-letter paths with backslashes, which need
 * SetDriveRoot first; the fixture clears that mapping after each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace tessaly::platform {
namespace {

using test_support::TempDir;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

void SetModifiedTime(const std::string& path, std::int64_t seconds) {
  // Access and modification time are both set, in whole seconds. A failed assertion leaves only
  // this helper, and the calling test runs on.
  const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

class FileSystemTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetDriveMap(); }

  std::string PathOf(const std::string& name) const { return tmp_.path() + name; }

  TempDir tmp_;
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
    EXPECT_EQ(PathExists(PathOf(c.name)), c.exists) << c.name;
    EXPECT_EQ(IsDirectory(PathOf(c.name)), c.directory) << c.name;
  }
}

TEST_F(FileSystemTest, RemoveTakesFilesOnly) {
  tmp_.Write("OLD.DAT", "x");
  tmp_.MakeDirectory("DIR");
  EXPECT_TRUE(RemoveFile(PathOf("OLD.DAT")));
  EXPECT_FALSE(tmp_.Exists("OLD.DAT"));
  EXPECT_FALSE(RemoveFile(PathOf("OLD.DAT")));
  // A directory is refused even when it is empty, as this one is.
  EXPECT_FALSE(RemoveFile(PathOf("DIR")));
  EXPECT_TRUE(tmp_.Exists("DIR"));
}

TEST_F(FileSystemTest, RenameReplacesAnExistingTarget) {
  tmp_.Write("TMP.DAT", "new");
  tmp_.Write("O0042.PRG", "old");
  EXPECT_TRUE(RenameFile(PathOf("TMP.DAT"), PathOf("O0042.PRG")));
  EXPECT_FALSE(tmp_.Exists("TMP.DAT"));
  EXPECT_EQ(tmp_.Read("O0042.PRG"), "new");
  // The source went with the first rename, so this one fails, and a failed rename must leave the
  // target's content alone.
  EXPECT_FALSE(RenameFile(PathOf("TMP.DAT"), PathOf("O0042.PRG")));
  EXPECT_EQ(tmp_.Read("O0042.PRG"), "new");
}

TEST_F(FileSystemTest, ModifiedTimeIsTheFilesTime) {
  constexpr std::int64_t kStamp = 1000000000;  // 2001-09-09
  tmp_.Write("O0042.SET", "x");
  SetModifiedTime(PathOf("O0042.SET"), kStamp);
  EXPECT_EQ(FileModifiedTime(PathOf("O0042.SET")), kStamp);
  auto file = DosFile::Open(PathOf("O0042.SET"), "rb");
  ASSERT_NE(file, nullptr);
  // The time must be the same whether asked by path or through an open file.
  EXPECT_EQ(file->ModifiedTime(), kStamp);
  // Zero means that no time could be had, which is why the drive map test below takes any other
  // value as success.
  EXPECT_EQ(FileModifiedTime(PathOf("MISSING.SET")), 0);
}

TEST_F(FileSystemTest, ListsMatchingFilesWithoutCaseOrDirectories) {
  for (const char* name : {"ABC.NCP", "O0010.NCP", "o0002.ncp", "PART.TXT", "NCP"}) {
    tmp_.Write(name, "");
  }
  // A directory whose name fits the patterns. It is the only entry that "?.NCP" could match, so
  // the empty result there shows that directories are left out.
  tmp_.MakeDirectory("X.NCP");
  // Case is ignored in matching, but names come back as they are on disk. The dot in a pattern
  // must be present, so "*.NCP" passes over the file "NCP" while "*" takes it.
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
    std::vector<std::string> listed = ListMatching(tmp_.path(), c.pattern);
    std::vector<std::string> expected = c.names;
    // Both sides are sorted because the test asks for no particular order of listing.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << c.pattern;
  }
}

TEST_F(FileSystemTest, ListingThroughTheDriveMapAndOfMissingDirectories) {
  tmp_.Write("O0001.NCP", "");
  ASSERT_TRUE(SetDriveRoot('B', tmp_.path()));
  EXPECT_THAT(ListMatching("B:\\", "*.NCP"), UnorderedElementsAre("O0001.NCP"));
  EXPECT_THAT(ListMatching(PathOf("NO_SUCH_DIR"), "*.NCP"), IsEmpty());
  // A file given in place of the directory yields an empty list, just as a missing directory does.
  EXPECT_THAT(ListMatching(PathOf("O0001.NCP"), "*"), IsEmpty());
}

TEST_F(FileSystemTest, QueriesGoThroughTheDriveMap) {
  ASSERT_TRUE(SetDriveRoot('C', tmp_.path()));
  tmp_.MakeDirectory("KLD7F");
  tmp_.Write("KLD7F/A.PRG", "a");
  EXPECT_TRUE(IsDirectory("C:\\KLD7F"));
  EXPECT_TRUE(PathExists("C:\\KLD7F\\A.PRG"));
  EXPECT_NE(FileModifiedTime("C:\\KLD7F\\A.PRG"), 0);
  // Both arguments must be mapped: were only the source translated, the file would not be found as
  // B.PRG by the removal that follows.
  EXPECT_TRUE(RenameFile("C:\\KLD7F\\A.PRG", "C:\\KLD7F\\B.PRG"));
  EXPECT_TRUE(RemoveFile("C:\\KLD7F\\B.PRG"));
  EXPECT_FALSE(tmp_.Exists("KLD7F/A.PRG"));
  EXPECT_FALSE(tmp_.Exists("KLD7F/B.PRG"));
}

// Longer than any fixed path buffer the system once had.
TEST_F(FileSystemTest, CurrentDirectoryOfAnyLength) {
  const std::string level(120, 'd');
  // Three levels of 120 characters and two slashes make 362 characters below the temporary
  // directory, while each single name stays within the usual limit of 255.
  const std::string deep = level + "/" + level + "/" + level;
  tmp_.MakeDirectory(deep);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(PathOf(deep));
  const std::string current = CurrentDirectory();
  // The working directory belongs to the whole process, so it is put back before the check and
  // before the temporary directory is removed.
  std::filesystem::current_path(before);
  // The system reports the working directory with symbolic links resolved, so the expected path is
  // resolved as well.
  EXPECT_EQ(current, std::filesystem::canonical(PathOf(deep)).string());
}

}  // namespace
}  // namespace tessaly::platform
