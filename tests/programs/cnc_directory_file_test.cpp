// Reading CNCDIR.DAT: the header values and their conversions, the entry
// syntax, and every way a file can break it.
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

// The entries are out of name order on purpose of the list check: O0010 comes first here and last
// in the expected lines. The closing % is the very last byte, so any shorter prefix is incomplete.
const std::string kWorkedDirectory =
    "0003\n0097\n00001000\n00006000\n%O0010(SHELF)48\nO0001(DOOR)1200\nO0002(PANEL)360\n%";

// Leaves out the % that opens the entry list, so that a test can omit it or put something before
// it.
std::string Header(const std::string& memory) { return "0003\n0097\n00001000\n" + memory + "\n"; }

std::string WithCrLf(const std::string& text) {
  std::string converted;
  for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return converted;
}

// Lines come in the order the directory holds them, so comparing the whole vector checks sorting
// as well as formatting.
std::vector<std::string> Lines(CProgramDirectory& directory) {
  std::vector<std::string> lines;
  for (int i = 0; i < directory.GetEntryCount(ProgramList::kCnc); ++i) {
    lines.push_back(directory.FormatEntryLine(ProgramList::kCnc, i, false));
  }
  return lines;
}

// `directory` lives through the whole test and may be read into several times. The messages of a
// failed read collect in `driver` until Clear is called, so a test that loops over failures has to
// clear it before each read.
class CncDirectoryFile : public ::testing::Test {
 protected:
  // Writes CNCDIR.DAT and reads it into `directory`.
  bool Read(const std::string& contents) {
    work.Write("CNCDIR.DAT", contents);
    return directory.ReadCncDirectory(files.files, work.path());
  }

  TempDir work;
  test::RecordingDriver driver;
  test::TestFiles files;
  CProgramDirectory directory;
};

TEST_F(CncDirectoryFile, TheWorkedDirectoryReadsTheSameWithLfAndWithCrLf) {
  for (const std::string& contents : {kWorkedDirectory, WithCrLf(kWorkedDirectory)}) {
    ASSERT_TRUE(Read(contents));
    EXPECT_EQ(directory.GetProgramCount(), 3);
    EXPECT_EQ(directory.GetProgramsRemaining(), 97);
    EXPECT_EQ(directory.GetThirdHeaderText(), "    1000");
    EXPECT_EQ(directory.GetMemoryRemainingText(), "    6000");
    // Feet are the memory count divided by 120 with the fraction dropped: 6000 / 120 = 50.
    EXPECT_EQ(directory.GetMemoryRemainingFeet(), 50);
    // A second read replaces the list instead of adding to it.
    EXPECT_EQ(Lines(directory), (std::vector<std::string>{"O0001\tO0001\tDOOR\t   1200",
                                                           "O0002\tO0002\tPANEL\t    360",
                                                           "O0010\tO0010\tSHELF\t     48"}));
  }
  EXPECT_TRUE(driver.Messages().empty());
}

struct HeaderCase {
  std::string header;
  int program_count;
  std::string memory_text;
  int feet;
};

// Leading zeros become spaces, so the text keeps its width: "00001000" gives four spaces and
// "1000". A negative memory count has 65536 added: -5536 gives 60000, or 500 feet. The program
// count uses the first four characters, so "000123456" is read as "0001". The memory text is cut
// to eight, and feet follow from the cut text: 12345678 / 120 gives 102880.
TEST_F(CncDirectoryFile, HeaderValuesLoseTheirLeadingZerosAndANegativeMemoryCountWraps) {
  const HeaderCase cases[] = {
      {"0003\n0097\n00001000\n-5536\n", 3, "   60000", 500},
      {"0003\n0097\n00001000\n0\n", 3, " ", 0},
      {"0012\n0097\n00001000\n00000000\n", 12, "        ", 0},
      {"0000\n0097\n00001000\n359\n", 0, "359", 2},
      {"0003\n0097\n00001000\n360\n", 3, "360", 3},
      {"000123456\n0097\n00001000\n1234567890\n", 1, "12345678", 102880},
      {"  7\n0097\n00001000\n   00480\n", 7, "  480", 4},
  };
  for (const HeaderCase& c : cases) {
    // The first % opens the entry list and the second closes it at once, which is a valid
    // directory with no entries.
    ASSERT_TRUE(Read(c.header + "%%")) << c.header;
    EXPECT_EQ(directory.GetProgramCount(), c.program_count) << c.header;
    EXPECT_EQ(directory.GetMemoryRemainingText(), c.memory_text) << c.header;
    EXPECT_EQ(directory.GetMemoryRemainingFeet(), c.feet) << c.header;
    EXPECT_EQ(directory.GetEntryCount(ProgramList::kCnc), 0);
  }
  EXPECT_TRUE(driver.Messages().empty());
}

struct EntryCase {
  std::string entries;
  std::vector<std::string> lines;
};

// A name keeps 8 characters, the number column 6 and a comment 48. Spaces are skipped before a
// token but kept at its end, so "O7 " keeps its space. The size is unsigned and 7 wide: -12x stops
// at the x and wraps to 4294967284. Of two equal names the later one is listed first. An entry
// that meets the closing % before its size is dropped, yet the read succeeds.
TEST_F(CncDirectoryFile, EntriesAreCutToTheirFieldsAndSpacesBeforeATokenAreSkipped) {
  const std::string ten = "ABCDEFGHIJ";
  const std::string sixty(60, 'c');
  const EntryCase cases[] = {
      {"  250\n%", {"\t\t\t    250"}},
      {"\n%", {"\t\t\t      0"}},
      {ten + "(X)1\n%", {"ABCDEFGH\tABCDEF\tX\t      1"}},
      {"O1(" + sixty + ")2\n%", {"O1\tO1\t" + std::string(48, 'c') + "\t      2"}},
      {"  O7 (  A B )  -12x\n%", {"O7 \tO7 \tA B \t4294967284"}},
      {"O0005(FIRST)1\nO0005(SECOND)2\n%", {"O0005\tO0005\tSECOND\t      2",
                                            "O0005\tO0005\tFIRST\t      1"}},
      {"O1(A)1\n%trailing text is not read", {"O1\tO1\tA\t      1"}},
      {"O1(A)1\nO2(B)%", {"O1\tO1\tA\t      1"}},
  };
  for (const EntryCase& c : cases) {
    ASSERT_TRUE(Read(Header("6000") + "%" + c.entries)) << c.entries;
    EXPECT_EQ(Lines(directory), c.lines) << c.entries;
  }
  EXPECT_TRUE(driver.Messages().empty());
}

// The limit applies to a token as read, before it is cut to its field: 99 characters of comment
// pass although only 48 are kept. Header values have the same limit. The two accepted reads give
// no message, so exactly two texts are expected at the end.
TEST_F(CncDirectoryFile, ATokenOfNinetyNineCharactersIsTheLongestAccepted) {
  ASSERT_TRUE(Read(Header("6000") + "%O1(" + std::string(99, 'c') + ")1\n%"));
  EXPECT_FALSE(Read(Header("6000") + "%O1(" + std::string(100, 'c') + ")1\n%"));
  ASSERT_TRUE(Read(Header(std::string(99, '1')) + "%%"));
  EXPECT_FALSE(Read(Header(std::string(100, '1')) + "%%"));
  EXPECT_EQ(driver.Texts(),
            (std::vector<std::string>{"No Files in Directory", "No Files in Directory"}));
}

// The forms are, in order: an empty file, a missing memory line, a parenthesis in the header, no
// opening %, a blank line before it, no closing %, an end inside a comment, an overlong comment,
// and a control character after a size.
TEST_F(CncDirectoryFile, EachBrokenFormGivesError31) {
  const std::string broken[] = {
      "",
      "0003\n0097\n00001000\n%O1(A)1\n%",
      "0003\n0097(\n00001000\n6000\n%%",
      Header("6000") + "O0010(SHELF)48\n%",
      Header("6000") + "\n%%",
      Header("6000") + "%O0010(SHELF)48\nO0001(DOOR)1200\n",
      Header("6000") + "%O0010(SHELF)48\nO0001(DOOR",
      Header("6000") + "%O1(" + std::string(150, 'c') + ")1\n%",
      Header("6000") + "%O1(A)1\x1A\n%",
  };
  for (const std::string& contents : broken) {
    // Without this the texts of earlier cases would still be there, and the comparison with a
    // single message would fail from the second case on.
    driver.Clear();
    EXPECT_FALSE(Read(contents)) << contents;
    EXPECT_EQ(driver.Texts(), std::vector<std::string>{"No Files in Directory"}) << contents;
  }
}

// A failed read does not empty the list. The two complete entries remain and the unfinished PANEL
// is dropped, so a caller has to go by the return value and not by the entry count.
TEST_F(CncDirectoryFile, EntriesBeforeTheBreakStayInTheList) {
  EXPECT_FALSE(Read(Header("6000") + "%O0010(SHELF)48\nO0001(DOOR)1200\nO0002(PANEL"));
  EXPECT_EQ(directory.GetEntryCount(ProgramList::kCnc), 2);
}

TEST_F(CncDirectoryFile, AMissingFileGivesError30) {
  // Nothing was written to `work`, so the file does not exist. This has its own message, distinct
  // from that of a file that opens but does not parse.
  EXPECT_FALSE(directory.ReadCncDirectory(files.files, work.path()));
  EXPECT_EQ(driver.Texts(), std::vector<std::string>{"Can not Open File"});
}

TEST_F(CncDirectoryFile, TheWorkedDirectoryCutAtEveryLengthFailsCleanly) {
  for (const std::string& whole : {kWorkedDirectory, WithCrLf(kWorkedDirectory)}) {
    // Length 0 is the empty file and the last length lacks only the closing %. The full text is
    // left to the check after the loop, which shows that the cut alone caused the failures.
    for (std::size_t length = 0; length < whole.size(); ++length) {
      driver.Clear();
      EXPECT_FALSE(Read(whole.substr(0, length))) << length;
      EXPECT_EQ(driver.Texts(), std::vector<std::string>{"No Files in Directory"}) << length;
    }
    EXPECT_TRUE(Read(whole));
  }
}

}  // namespace
}  // namespace tessaly
