// Configuration, the working directory and the small exports around them.
#include <gtest/gtest.h>

#include <array>

#include <string>

#include "api/session.h"
#include "config/dnc_config.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

TEST(Config, StartsWithTheDefaults) {
  const CDncConfig config;
  EXPECT_EQ(config.GetJobDir(), "");
  EXPECT_EQ(config.GetProgramDir(), "");
  EXPECT_EQ(config.GetExtension(), "");
  EXPECT_EQ(config.GetParamFileName(), "");
  EXPECT_EQ(config.GetNameFormat(), -1);
  EXPECT_EQ(config.m_nFloppyDrive, 0);
  EXPECT_EQ(config.GetCommType(), 0);
  // The extension is given with its dot, as GetExtension gives one that is not empty.
  EXPECT_EQ(config.GetGmtExtension(), ".GMT");
}

TEST(Config, SetupConfigStoresEveryArgumentAndTheFixedParameterFile) {
  SetupConfig("/jobs/", "/parts/", "GCD", 0, 1, 3, 7);
  const CDncConfig& config = TheSession().Config();
  EXPECT_EQ(config.GetJobDir(), "/jobs/");
  EXPECT_EQ(config.GetProgramDir(), "/parts/");
  // The dot is added when the extension is stored, so callers join directory, name and extension
  // as they are.
  EXPECT_EQ(config.GetExtension(), ".GCD");
  EXPECT_EQ(config.GetNameFormat(), 0);
  EXPECT_EQ(config.m_nFloppyDrive, 1);
  EXPECT_EQ(config.GetCommType(), 3);
  EXPECT_EQ(config.GetSoftwareVersion(), 7);
  // No argument carries this name: SetupConfig sets it itself, and does so even when the other
  // texts are empty, as the second call shows.
  EXPECT_EQ(config.GetParamFileName(), "VOLK357.PAR");
  SetupConfig("", "", "", -1, 0, 0, 0);
  EXPECT_EQ(TheSession().Config().GetParamFileName(), "VOLK357.PAR");
}

TEST(Config, EmptyExtensionGivesProgramPathsWithoutADot) {
  SetupConfig("", "/parts/", "", 1, 0, 0, 0);
  const CDncConfig& config = TheSession().Config();
  EXPECT_EQ(config.GetProgramDir() + "O0042" + config.GetExtension(), "/parts/O0042");
  // `config` refers to the session's own configuration, so this second call shows through it
  // without fetching it again.
  SetupConfig("", "/parts/", "NCP", 1, 0, 0, 0);
  EXPECT_EQ(config.GetProgramDir() + "O0042" + config.GetExtension(), "/parts/O0042.NCP");
}

TEST(WorkingDirectory, IsRecordedWithATrailingSeparator) {
  const char* current = GetCurrentWorkingDirectory();
  const std::string expected = TheSession().MachineFiles().CurrentDirectory();
  // The result depends on where the tests are run: a path of up to 80 characters is returned, a
  // longer one gives null.
  if (expected.size() > 80) {
    EXPECT_EQ(current, nullptr);
  } else {
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::string(current), expected);
  }
  // Checked outside both branches, because the directory is recorded even when the call returned
  // null.
  EXPECT_EQ(TheSession().WorkDir().Path(), expected + "/");
}

TEST(IsDirectoryExist, CountsFilesAndDirectoriesThroughTheDriveMap) {
  test_support::TempDir dir;
  dir.Write("O0042.NCP", "O42\r\n");
  EXPECT_EQ(IsDirectoryExist(dir.path().c_str()), 1);
  EXPECT_EQ(IsDirectoryExist((dir.path() + "O0042.NCP").c_str()), 1);
  EXPECT_EQ(IsDirectoryExist((dir.path() + "missing").c_str()), 0);
  // The letter is given small here and used as a capital below; the drive map takes both as one
  // drive.
  ASSERT_EQ(DncSetDriveRoot('c', dir.path().c_str()), 1);
  EXPECT_EQ(IsDirectoryExist("C:\\O0042.NCP"), 1);
  EXPECT_EQ(IsDirectoryExist("C:\\KLD7F"), 0);
  // The session is shared by the tests of this process, so a drive left mapped would change how
  // later ones resolve their paths.
  TheSession().Drives() = platform::DriveMap();
}

TEST(DriveRoot, RefusesBadLettersAndEmptyDirectories) {
  EXPECT_EQ(DncSetDriveRoot('1', "/tmp/"), 0);
  EXPECT_EQ(DncSetDriveRoot('a', ""), 0);
  EXPECT_EQ(DncSetDriveRoot('a', nullptr), 0);
  EXPECT_EQ(DncSetDriveRoot('b', "/tmp/fd1/"), 1);
  EXPECT_EQ(TheSession().Drives().DriveRoot('B'), "/tmp/fd1/");
  TheSession().Drives() = platform::DriveMap();
}

// A host reads the library's files where the drive map puts them, and every
// other path as it is; a short buffer gets the path cut and the length it needs.
TEST(DriveRoot, NativePathFollowsTheDriveMap) {
  ASSERT_EQ(DncSetDriveRoot('a', "/tmp/fd0/"), 1);
  std::array<char, 64> buf{};
  // "a:\" becomes "/tmp/fd0/", 9 characters, and "PARTS/O0042.NCP" adds 15, which makes 24 without
  // the terminating zero.
  EXPECT_EQ(DncNativePath("a:\\PARTS\\O0042.NCP", buf.data(), static_cast<int>(buf.size())), 24);
  EXPECT_STREQ(buf.data(), "/tmp/fd0/PARTS/O0042.NCP");
  EXPECT_EQ(DncNativePath("parts/O0042", buf.data(), static_cast<int>(buf.size())), 11);
  EXPECT_STREQ(buf.data(), "parts/O0042");
  // Without a buffer the call gives the full length, here that of "/tmp/fd0/O1", so a host can ask
  // first and then allocate one byte more.
  EXPECT_EQ(DncNativePath("A:\\O1", nullptr, 0), 11);
  std::array<char, 5> small{};
  // Five bytes leave room for four characters and the terminating zero; the result is then 4, the
  // length written, not 11.
  EXPECT_EQ(DncNativePath("A:\\O1", small.data(), static_cast<int>(small.size())), 4);
  EXPECT_STREQ(small.data(), "/tmp");
  TheSession().Drives() = platform::DriveMap();
}

}  // namespace
}  // namespace tessaly
