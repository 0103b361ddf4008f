// The program lists: their order, duplicates, marks and the selection count,
// and the scan of a floppy's part program files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/program_directory.h"
#include "support/recording_driver.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace tessaly {
namespace {

using test_support::TempDir;

// Sets just the name and the comment, so number and size keep their defaults. In the full lines
// expected below these show as an empty second column and a size of 0.
ProgramEntry Entry(std::string name, std::string comment = {}) {
  ProgramEntry entry;
  entry.name = std::move(name);
  entry.comment = std::move(comment);
  return entry;
}

// Reads the list through FormatEntryLine with its last argument true, which gives the bare name.
// Formatting a line can also clear its mark, as the selection tests show, so do not call this on a
// list whose marks are still to be checked.
std::vector<std::string> Names(CProgramDirectory& directory, ProgramList list) {
  std::vector<std::string> names;
  for (int i = 0; i < directory.GetEntryCount(list); ++i) {
    names.push_back(directory.FormatEntryLine(list, i, true));
  }
  return names;
}

// Takes the names in list order at its call sites, so an index given to ToggleMark is also the
// position in the braces. The list sorts on insert; names passed out of order would shift those
// indexes.
CProgramDirectory CncListOf(const std::vector<std::string>& names) {
  CProgramDirectory directory;
  for (const std::string& name : names) directory.InsertEntry(ProgramList::kCnc, Entry(name));
  return directory;
}

struct OrderCase {
  std::vector<std::string> inserted;
  std::vector<std::string> listed;
};

TEST(ProgramListOrder, NamesSortByUnsignedBytesWithAPrefixFirst) {
  // No case inserts its names already in order, so a plain append would fail. Bytes decide, not
  // numbers or letter case: 'O' (0x4F) comes before 'o' (0x6F), and "A10" before "A9" because '1'
  // is less than '9'. Byte 0xC9 is negative as a signed char and would then sort before 'Z', hence
  // the unsigned comparison.
  const OrderCase cases[] = {
      {{"o0001", "O0001"}, {"O0001", "o0001"}},
      {{"A9", "A10"}, {"A10", "A9"}},
      {{"A", "O7", "1"}, {"1", "A", "O7"}},
      {{"AB", "A"}, {"A", "AB"}},
      {{"\xC9", "Z"}, {"Z", "\xC9"}},
      {{"O0010", "O0001", "O0002"}, {"O0001", "O0002", "O0010"}},
  };
  for (const OrderCase& c : cases) {
    // Both lists must sort alike, and a new directory for each keeps one run's entries out of the
    // next.
    for (ProgramList list : {ProgramList::kLocal, ProgramList::kCnc}) {
      CProgramDirectory directory;
      for (const std::string& name : c.inserted) directory.InsertEntry(list, Entry(name));
      EXPECT_EQ(Names(directory, list), c.listed) << c.inserted.front();
    }
  }
}

TEST(ProgramListOrder, EqualNamesStayInTheCncListWithTheLaterFirstButOnceInTheLocalList) {
  CProgramDirectory directory;
  // One directory gets the same three inserts in both lists, so any difference must come from the
  // kind of list: two entries are left in the local one, three in the CNC one.
  for (ProgramList list : {ProgramList::kLocal, ProgramList::kCnc}) {
    directory.InsertEntry(list, Entry("O0001"));
    directory.InsertEntry(list, Entry("O0005", "EARLIER"));
    directory.InsertEntry(list, Entry("O0005", "LATER"));
  }
  EXPECT_EQ(directory.GetEntryCount(ProgramList::kLocal), 2);
  // The local list drops the second O0005 instead of replacing the first, so the comment that came
  // first stays. The two tabs in a row enclose the empty number.
  EXPECT_EQ(directory.FormatEntryLine(ProgramList::kLocal, 1, false), "O0005\t\tEARLIER\t      0");
  ASSERT_EQ(directory.GetEntryCount(ProgramList::kCnc), 3);
  // Index 0 is O0001; the later O0005 goes in front of its equal at index 1 and pushes the earlier
  // one to 2.
  EXPECT_EQ(directory.FormatEntryLine(ProgramList::kCnc, 1, false), "O0005\t\tLATER\t      0");
  EXPECT_EQ(directory.FormatEntryLine(ProgramList::kCnc, 2, false), "O0005\t\tEARLIER\t      0");
}

TEST(ProgramListLines, AFullLineHasTabbedColumnsAndTheSizeInSevenColumns) {
  CProgramDirectory directory;
  ProgramEntry entry = Entry("O0042", "BRACKET");
  entry.number = "O0042";
  entry.size = 1234;
  directory.InsertEntry(ProgramList::kCnc, entry);
  // Four digits of size are padded with three spaces on the left to fill seven columns.
  EXPECT_EQ(directory.FormatEntryLine(ProgramList::kCnc, 0, false), "O0042\tO0042\tBRACKET\t   1234");
  EXPECT_EQ(directory.FormatEntryLine(ProgramList::kCnc, 0, true), "O0042");
  // Index 1 is one past the single entry. The answer is an empty text, not an error.
  EXPECT_EQ(directory.FormatEntryLine(ProgramList::kCnc, 1, true), "");
}

TEST(ProgramSelection, MarkedNamesAreTakenInListOrderNotInClickOrder) {
  CProgramDirectory directory = CncListOf({"O0001", "O0002", "O0003", "O0004"});
  // Marks O0004, O0001 and O0003 in that order, which differs from the list order the takes must
  // follow.
  for (int index : {3, 0, 2}) directory.ToggleMark(ProgramList::kCnc, index);
  EXPECT_EQ(directory.GetSelectedCount(), 3);
  std::vector<std::string> taken;
  // Four takes for three marks: each successful take clears the mark it returns, and the fourth
  // finds none and gives "", which tells a caller to stop.
  for (int i = 0; i < 4; ++i) taken.push_back(directory.TakeNextSelected(ProgramList::kCnc));
  EXPECT_EQ(taken, (std::vector<std::string>{"O0001", "O0003", "O0004", ""}));
  EXPECT_EQ(directory.GetSelectedCount(), 0);
  EXPECT_FALSE(directory.HasSelection());
}

TEST(ProgramSelection, TheCountFollowsEveryWayAMarkComesAndGoes) {
  CProgramDirectory directory = CncListOf({"O0001", "O0002", "O0003"});
  // ToggleMark returns the state from before the click. The first call therefore says kUnmarked
  // although the line is now marked, and the second says kMarked while clearing it.
  EXPECT_EQ(directory.ToggleMark(ProgramList::kCnc, 1), kUnmarked);
  EXPECT_EQ(directory.ToggleMark(ProgramList::kCnc, 1), kMarked);
  EXPECT_EQ(directory.GetSelectedCount(), 0);

  // Indexes outside 0 to 2 change nothing and also return kUnmarked, so the return value alone
  // does not tell a new mark from an ignored click.
  EXPECT_EQ(directory.ToggleMark(ProgramList::kCnc, 7), kUnmarked);
  EXPECT_EQ(directory.ToggleMark(ProgramList::kCnc, -1), kUnmarked);
  EXPECT_EQ(directory.GetSelectedCount(), 0);

  directory.ToggleMark(ProgramList::kCnc, 0);
  directory.ToggleMark(ProgramList::kCnc, 2);
  directory.FormatEntryLine(ProgramList::kCnc, 0, false);  // a list box refill unmarks
  EXPECT_EQ(directory.GetSelectedCount(), 1);
  // Taking from the empty local list must not use up a mark of the CNC list.
  EXPECT_EQ(directory.TakeNextSelected(ProgramList::kLocal), "");
  EXPECT_EQ(directory.GetSelectedCount(), 1);

  // O0003 is still marked here, so freeing the list has to lower the count along with the entries.
  directory.FreeList(ProgramList::kCnc);
  EXPECT_EQ(directory.GetEntryCount(ProgramList::kCnc), 0);
  EXPECT_EQ(directory.GetSelectedCount(), 0);
}

TEST(ProgramSelection, ACopyCarriesTheMarksAndLeavesTheOriginalAlone) {
  CProgramDirectory original = CncListOf({"O0001", "O0002"});
  // Copied before any mark is set, so a mark that showed up in the original would mean the two
  // share their entries.
  CProgramDirectory copy = original;
  copy.ToggleMark(ProgramList::kCnc, 1);
  EXPECT_EQ(original.GetSelectedCount(), 0);
  // Assigns over a directory that already holds entries; the mark on index 1 must come across with
  // them.
  original = copy;
  EXPECT_EQ(original.TakeNextSelected(ProgramList::kCnc), "O0002");
}

class FloppyScan : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests append file names straight to path(), which works because it ends in a separator.
    files.drives.SetDriveRoot('A', drive_a.path());
    files.drives.SetDriveRoot('B', drive_b.path());
  }

  TempDir drive_a;
  TempDir drive_b;
  test::RecordingDriver driver;
  test::TestFiles files;
};

TEST_F(FloppyScan, ListsTheNcpFilesOfTheRootByNameWithoutExtension) {
  // EIGHTCHR has exactly 8 characters and stays, while LONGNAME9 has 9. Without the extension,
  // "...NCP" leaves ".." and ".NCP" leaves nothing, so neither is a program name. O0003.ncp shows
  // that the case of the extension does not matter.
  for (const char* file : {"O0010.NCP", "ABC.NCP", "PART.TXT", "O0002.NCP", "LONGNAME9.NCP",
                           "EIGHTCHR.NCP", "..\\X.NCP", "...NCP", ".NCP", "O0003.ncp"}) {
    drive_a.Write(file, "%\n");
  }
  // A directory whose name fits the pattern is not listed, nor is the file inside it.
  drive_a.MakeDirectory("SUB.NCP");
  drive_a.Write("SUB.NCP/O0099.NCP", "%\n");
  CProgramDirectory directory;
  directory.ScanDrive(files.files, 0);
  // A name part longer than 8 characters is no DOS name, and one with a
  // backslash would lead out of the root: both left out.
  EXPECT_EQ(Names(directory, ProgramList::kLocal),
            (std::vector<std::string>{"ABC", "EIGHTCHR", "O0002", "O0003", "O0010"}));
  EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(FloppyScan, OnlyIndexZeroMeansDriveA) {
  // Each drive holds a file of its own, so the one name listed tells which drive was read.
  drive_a.Write("ONA.NCP", "");
  drive_b.Write("ONB.NCP", "");
  // Out of range indexes such as 2 and -5 are not refused; they read drive B like index 1.
  const std::pair<int, const char*> cases[] = {{0, "ONA"}, {1, "ONB"}, {2, "ONB"}, {-5, "ONB"}};
  for (const auto& [index, name] : cases) {
    CProgramDirectory directory;
    directory.ScanDrive(files.files, index);
    EXPECT_EQ(Names(directory, ProgramList::kLocal), std::vector<std::string>{name}) << index;
  }
}

TEST_F(FloppyScan, ADriveWithoutADiskIsAnEmptyListAndChangingDriveDropsTheMarks) {
  drive_a.Write("O0001.NCP", "");
  drive_a.Write("O0002.NCP", "");
  CProgramDirectory directory;
  directory.ScanDrive(files.files, 0);
  directory.ToggleMark(ProgramList::kLocal, 0);
  directory.ToggleMark(ProgramList::kLocal, 1);
  // Points drive B at a directory that was never made, which plays the drive without a disk.
  files.drives.SetDriveRoot('B', drive_b.path() + "no-disk/");
  // The scan replaces the local list even when it finds nothing, so the two marks made on drive A
  // must leave the count too, and no message is shown.
  directory.ScanDrive(files.files, 1);
  EXPECT_EQ(directory.GetEntryCount(ProgramList::kLocal), 0);
  EXPECT_EQ(directory.GetSelectedCount(), 0);
  EXPECT_TRUE(driver.Messages().empty());
}

}  // namespace
}  // namespace tessaly
