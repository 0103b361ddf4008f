/*
 * Checks the process-wide table that gives DOS drive letters their Unix directories, and the path
 * translation that reads it. Tests change the table through SetDriveRoot and read it back through
 * DriveRoot and ToNativePath; the fixture then restores the defaults, so no test sees another's
 * roots.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace tessaly::platform {
namespace {

class DriveMapTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early, so a changed root cannot leak.
  void TearDown() override { ResetDriveMap(); }
};

TEST_F(DriveMapTest, DefaultRootsForEitherCase) {
  const struct {
    char letter;
    const char* root;
  } cases[] = {
      {'A', "/media/floppy0/"}, {'a', "/media/floppy0/"}, {'B', "/media/floppy1/"},
      {'b', "/media/floppy1/"}, {'C', "/"},               {'c', "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveRoot(c.letter), c.root) << c.letter;
}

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
  // Backslashes turn into slashes only behind a drive that has a root; a name right after the
  // colon, as in A:O0007.NCP, is taken from that root.
  for (const auto& c : cases) EXPECT_EQ(ToNativePath(c.path), c.native) << c.path;
}

TEST_F(DriveMapTest, SetRootWithOrWithoutTrailingSeparator) {
  for (const char* directory : {"/tmp/fd", "/tmp/fd/"}) {
    ASSERT_TRUE(SetDriveRoot('a', directory));
    EXPECT_EQ(DriveRoot('A'), "/tmp/fd/");
    EXPECT_EQ(ToNativePath("A:\\O0042.NCP"), "/tmp/fd/O0042.NCP");
  }
  ASSERT_TRUE(SetDriveRoot('D', "/srv/d"));
  EXPECT_EQ(ToNativePath("d:\\PARTS\\O1.PRG"), "/srv/d/PARTS/O1.PRG");
}

TEST_F(DriveMapTest, RefusesBadLetterOrEmptyDirectory) {
  // In ASCII, '@' and '[' border the capitals, '`' and '{' the small letters, so a range check off
  // by one fails here.
  for (char letter : {'1', '@', '[', '`', '{', ':', '\0'}) {
    EXPECT_FALSE(SetDriveRoot(letter, "/tmp/x")) << int{letter};
    EXPECT_EQ(DriveRoot(letter), "") << int{letter};
  }
  EXPECT_FALSE(SetDriveRoot('A', ""));
  EXPECT_EQ(DriveRoot('A'), "/media/floppy0/");
}

TEST_F(DriveMapTest, ResetRestoresTheDefaults) {
  ASSERT_TRUE(SetDriveRoot('C', "/srv/c"));
  ASSERT_TRUE(SetDriveRoot('Z', "/srv/z"));
  ResetDriveMap();
  EXPECT_EQ(DriveRoot('C'), "/");
  // Z has no default, so the reset must drop added roots as well as restore changed ones.
  EXPECT_EQ(DriveRoot('Z'), "");
}

}  // namespace
}  // namespace tessaly::platform
