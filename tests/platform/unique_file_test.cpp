// Temporary files beside a target: short names of their own, whose owner
// can be read back, and the clearing of those left by killed processes.
#include "platform/unique_file.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/killed_host.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace tessaly::platform {
namespace {

using test_support::TempDir;

// Lower-case digits without leading zeros, the only spelling of an id that UniqueFileOwner
// accepts: 0x2a29 gives "2a29". The buffer holds the 16 digits of a 64-bit long with room to
// spare.
std::string Hex(long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lx", value);
  return text;
}

// Without a slash or backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole
// string comes back. A colon does not cut: "A:O0043.NCP" stays whole.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

TEST(UniqueFileTest, HasAShortNameOfItsOwnInTheTargetsDirectoryWhateverTheTarget) {
  TempDir dir;
  test::TestFiles files;
  // A name of 245 characters leaves room for only ten more where NAME_MAX is 255, and one of
  // NAME_MAX for none, so a name made by adding to the target's would fail here.
  for (std::size_t length : {std::size_t{1}, std::size_t{245}, std::size_t{NAME_MAX}}) {
    const std::string path =
        files.machine.CreateUniqueFileBeside(dir.path() + std::string(length, 'N'));
    ASSERT_FALSE(path.empty()) << length;
    EXPECT_EQ(path.substr(0, dir.path().size()), dir.path()) << length;
    // The longest form the owner table below accepts has 9 + 8 + 1 + 16 + 4 = 38 characters.
    EXPECT_LE(NameOf(path).size(), 40u) << length;
    EXPECT_EQ(UniqueFileOwner(NameOf(path)), static_cast<long>(::getpid())) << length;
    EXPECT_TRUE(dir.Exists(NameOf(path))) << length;
  }
}

TEST(UniqueFileTest, IsMadeBesideTargetsInDosFormAndGivenInThatForm) {
  TempDir floppy;
  test::TestFiles files;
  files.drives.SetDriveRoot('A', floppy.path());
  const std::string path = files.machine.CreateUniqueFileBeside("A:\\O0042.NCP");
  const std::string on_drive = files.machine.CreateUniqueFileBeside("A:O0043.NCP");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.substr(0, 3), "A:\\");
  // A drive without a backslash must come back without one. The name is then taken with substr(2),
  // since NameOf would leave the "A:" on it.
  EXPECT_EQ(on_drive.substr(0, 2), "A:");
  EXPECT_TRUE(floppy.Exists(NameOf(path)));
  EXPECT_TRUE(floppy.Exists(on_drive.substr(2)));
}

TEST(UniqueFileTest, TheOwnerIsReadFromThatFormExactly) {
  // The bounds are in the table: 7fffffff is the largest owner read, and the number after it may
  // have 16 hexadecimal digits but not 17.
  const struct {
    const char* name;
    std::optional<long> owner;
  } cases[] = {
      {"~tessaly-2a29-1.tmp", 0x2a29},
      {"~tessaly-1-ffffffffffffffff.tmp", 1},
      {"~tessaly-7fffffff-3.tmp", 0x7fffffff},
      {"~tessaly-80000000-3.tmp", std::nullopt},  // beyond any process id
      {"~tessaly-0-1.tmp", std::nullopt},
      {"~tessaly-02a29-1.tmp", std::nullopt},  // a leading zero
      {"~tessaly-2A29-1.tmp", std::nullopt},   // capitals
      {"~TESSALY-2a29-1.TMP", std::nullopt},
      {"~tessaly-2a29-.tmp", std::nullopt},
      {"~tessaly--1.tmp", std::nullopt},
      {"~tessaly-2a29.tmp", std::nullopt},
      {"~tessaly-2a29-1-1.tmp", std::nullopt},
      {"~tessaly-+2a29-1.tmp", std::nullopt},
      {"~tessaly-2a29-1.tmp.bak", std::nullopt},
      {"x~tessaly-2a29-1.tmp", std::nullopt},
      {"~tessaly-2a29-10000000000000000.tmp", std::nullopt},
      {"O1001.NC~2a29-1", std::nullopt},
      {"~tessaly-.tmp", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(UniqueFileOwner(c.name), c.owner) << c.name;
}

// Only a file of that form whose process has ended goes: this process's own,
// one of a process that always runs (pid 1, another user's for most), and
// every other name, even one that holds the ended process's id, stay.
TEST(UniqueFileTest, OnlyTheFilesOfEndedProcessesAreRemoved) {
  TempDir dir;
  test::TestFiles files;
  const std::string target = dir.path() + "O1001.NC";
  const std::string killed = test::FileLeftByAKilledHost(target);
  // Must stop the test here, because the next line dereferences the owner read from this name.
  ASSERT_FALSE(killed.empty());
  const std::string dead = Hex(*UniqueFileOwner(NameOf(killed)));
  const std::string own = NameOf(files.machine.CreateUniqueFileBeside(target));
  const std::vector<std::string> kept = {
      own, "~tessaly-1-1.tmp", "O1001.NC", "O1001.NC~" + dead + "-1", "~TESSALY-" + dead + "-1.TMP",
      "~tessaly-" + dead + "-1.tmp.bak", "~tessaly-0" + dead + "-1.tmp", "~tessaly-" + dead + ".tmp"};
  for (const std::string& name : kept) {
    // The file made for this process is there already and is left as it was made; the other names
    // get empty files.
    if (!dir.Exists(name)) dir.Write(name, "");
  }
  // The name has the right form and its process has ended, but it is a directory, so the clearing
  // must pass it over.
  dir.MakeDirectory("~tessaly-" + dead + "-2.tmp");
  RemoveAbandonedFilesBeside(files.machine, target);
  EXPECT_FALSE(dir.Exists(NameOf(killed)));
  for (const std::string& name : kept) EXPECT_TRUE(dir.Exists(name)) << name;
  EXPECT_TRUE(dir.Exists("~tessaly-" + dead + "-2.tmp"));
}

}  // namespace
}  // namespace tessaly::platform
