/*
 * Checks the table that gives each drive letter a root directory and turns DOS-style paths into
 * native ones. The fixture builds a new map for every test, so a root set in one cannot leak into
 * another. Tests change roots, then read them back directly or through a translated path.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace tessaly::platform {
namespace {

class DriveMapTest : public ::testing::Test {
 protected:
  DriveMap drives_;
};

TEST_F(DriveMapTest, DefaultRootsForEitherCase) {
  const struct {
    char letter;
    const char* root;
  } cases[] = {
      {'A', "/media/floppy0/"}, {'a', "/media/floppy0/"}, {'B', "/media/floppy1/"},
      {'b', "/media/floppy1/"}, {'C', "/"},               {'c', "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(drives_.DriveRoot(c.letter), c.root) << c.letter;
}

// The root replaces the drive and any separator after it, and later backslashes become slashes:
// A:O0007.NCP gives /media/floppy0/O0007.NCP. Without a rooted drive letter, even backslashes
// stay.
TEST_F(DriveMapTest, TranslatesDrivePathsAndLeavesOthersAlone) {
  const struct {
    const char* path;
    const char* native;
  } cases[] = {
      {"C:\\KLD7F\\PERM\\VOLK357.PAR", "/KLD7F/PERM/VOLK357.PAR"},
      {"A:\\O0042.NCP", "/media/floppy0/O0042.NCP"},
      {"b:/O0001.NCP", "/media/floppy1/O0001.NCP"},
      {"A:O0007.NCP", "/media/floppy0/O0007.NCP"},
      {"C:\\PARTS/MIXED\\O1.PRG", "/PARTS/MIXED/O1.PRG"},
      {"C:", "/"},
      {"/home/shop/parts\\O1.PRG", "/home/shop/parts\\O1.PRG"},
      {"parts\\O1.PRG", "parts\\O1.PRG"},
      {"1:\\O1.PRG", "1:\\O1.PRG"},
      {"D:\\O1.PRG", "D:\\O1.PRG"},  // no root placed for D
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(drives_.ToNativePath(c.path), c.native) << c.path;
}

TEST_F(DriveMapTest, SetRootWithOrWithoutTrailingSeparator) {
  for (const char* directory : {"/tmp/fd", "/tmp/fd/"}) {
    // Set as 'a' and read as 'A': both cases share one entry.
    ASSERT_TRUE(drives_.SetDriveRoot('a', directory));
    EXPECT_EQ(drives_.DriveRoot('A'), "/tmp/fd/");
    EXPECT_EQ(drives_.ToNativePath("A:\\O0042.NCP"), "/tmp/fd/O0042.NCP");
  }
  ASSERT_TRUE(drives_.SetDriveRoot('D', "/srv/d"));
  EXPECT_EQ(drives_.ToNativePath("d:\\PARTS\\O1.PRG"), "/srv/d/PARTS/O1.PRG");
}

TEST_F(DriveMapTest, RefusesBadLetterOrEmptyDirectory) {
  // '@', '[', '`' and '{' sit just outside A-Z and a-z in ASCII, catching off-by-one range checks.
  for (char letter : {'1', '@', '[', '`', '{', ':', '\0'}) {
    EXPECT_FALSE(drives_.SetDriveRoot(letter, "/tmp/x")) << int{letter};
    EXPECT_EQ(drives_.DriveRoot(letter), "") << int{letter};
  }
  EXPECT_FALSE(drives_.SetDriveRoot('A', ""));
  // A refused call leaves the earlier root in place.
  EXPECT_EQ(drives_.DriveRoot('A'), "/media/floppy0/");
}

TEST_F(DriveMapTest, ResetRestoresTheDefaults) {
  ASSERT_TRUE(drives_.SetDriveRoot('C', "/srv/c"));
  ASSERT_TRUE(drives_.SetDriveRoot('Z', "/srv/z"));
  drives_ = DriveMap();
  EXPECT_EQ(drives_.DriveRoot('C'), "/");
  // Z has no default, so its root is empty again.
  EXPECT_EQ(drives_.DriveRoot('Z'), "");
}

}  // namespace
}  // namespace tessaly::platform
