// Part program names and paths, the overwrite question, and the text copy
// of the floppy exchange.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/dnc_config.h"
#include "platform/ui/automation.h"
#include "programs/confirm_overwrite.h"
#include "programs/program_names.h"
#include "programs/program_paths.h"
#include "programs/program_text_copy.h"
#include "support/recording_driver.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

using test_support::TempDir;
using Outcome = ProgramTextCopy::Outcome;

TEST(ProgramNames, AreTheLetterOAndFourDigits) {
  EXPECT_EQ(ProgramNameFromNumber(42), "O0042");
  // Zero is formatted like any other number, although IsValidName refuses the resulting O0000.
  EXPECT_EQ(ProgramNameFromNumber(0), "O0000");
  EXPECT_EQ(ProgramNameFromNumber(9999), "O9999");
}

TEST(ProgramNames, IsValidNameWantsTheLetterAndOneToFourDigitsNotAllZero) {
  // The letter is the caller's choice: "J42" passes with 'J' and fails with 'O', and a small "o"
  // is not the same letter. "O 42" and "O-1" are there because a lenient number parser would
  // accept the blank and the sign; here each character after the letter must be a digit.
  const std::tuple<char, const char*, bool> cases[] = {
      {'O', "O7", true},      {'O', "O0042", true}, {'J', "J42", true},  {'O', "O9999", true},
      {'O', "O", false},      {'O', "O0000", false}, {'O', "O12345", false},
      {'O', "O12A", false},   {'O', "", false},      {'O', "o7", false}, {'O', "J42", false},
      {'O', "O 42", false},   {'O', "O-1", false},
  };
  for (const auto& [letter, name, valid] : cases) {
    EXPECT_EQ(IsValidName(letter, name), valid) << letter << " " << name;
  }
}

TEST(ProgramNames, OnlyANameWithoutSeparatorsStaysInItsDirectory) {
  // Just the exact names "." and ".." are directories, so "..X" is an ordinary name. Backslash and
  // colon are refused along with the slash, as are control characters such as 0x01 and 0x7F.
  const std::pair<const char*, bool> cases[] = {
      {"O0042", true},  {"..X", true},   {"", false},     {".", false},      {"..", false},
      {"../X", false},  {"A\\B", false}, {"A\x01", false}, {"A\x7F", false}, {"C:X", false},
  };
  for (const auto& [name, stays] : cases) EXPECT_EQ(StaysInItsDirectory(name), stays) << name;
}

TEST(ProgramPaths, PcPathsJoinDirectoryNameAndTheDottedExtension) {
  CDncConfig config;
  // The directory brings its own trailing backslash, while the extension comes without a dot and
  // the path function adds it.
  config.SetupConfig("C:\\JOBS\\", "C:\\PARTS\\", "PRG", 0, 0, 0, 0);
  EXPECT_EQ(PcProgramPath(config, "O0042"), "C:\\PARTS\\O0042.PRG");
  // An empty extension must not leave a dot at the end of the name.
  config.SetupConfig("C:\\JOBS\\", "C:\\PARTS\\", "", 0, 0, 0, 0);
  EXPECT_EQ(PcProgramPath(config, "O0042"), "C:\\PARTS\\O0042");
}

TEST(ProgramPaths, FloppyPathsUseDriveAOnlyForIndexZero) {
  // The same rule as the drive scan has: 0 means A, and every other index tried here means B, even
  // a negative one.
  const std::pair<int, const char*> cases[] = {
      {0, "A:\\O0042.NCP"}, {1, "B:\\O0042.NCP"}, {2, "B:\\O0042.NCP"}, {-5, "B:\\O0042.NCP"}};
  for (const auto& [index, path] : cases) EXPECT_EQ(FloppyProgramPath(index, "O0042"), path);
}

TEST(ProgramPaths, TheCncDirectoryLiesInTheWorkingDirectory) {
  EXPECT_EQ(CncDirectoryPath("/home/dnc/"), "/home/dnc/CNCDIR.DAT");
}

class ConfirmOverwriteTest : public ::testing::Test {
 protected:
  TempDir dir;
  test::RecordingDriver driver;
  test::TestFiles files;
};

TEST_F(ConfirmOverwriteTest, AsksOnlyWhenTheFileIsThereAndFollowsTheAnswer) {
  const std::string path = dir.path() + "O0042.PRG";
  // No file and no queued answer: the result is true without a question.
  EXPECT_TRUE(ConfirmOverwrite(files.files, path, "O0042", DNC_QUESTION_OVERWRITE_PROGRAM));
  EXPECT_TRUE(driver.Messages().empty());

  dir.Write("O0042.PRG", "%\n");
  // Answers are queued ahead and used in the order of the questions, so the first call gets Yes
  // and the second No.
  driver.Answer(ui::IDYES);
  driver.Answer(ui::IDNO);
  EXPECT_TRUE(ConfirmOverwrite(files.files, path, "O0042", DNC_QUESTION_OVERWRITE_PROGRAM));
  EXPECT_FALSE(ConfirmOverwrite(files.files, path, "O0042", DNC_QUESTION_OVERWRITE_SCHEDULE));
  // Both calls show this same text and style, so what the question is about can be told only from
  // its code.
  const test::ShownMessage question{"O0042: File Already Exists.\nDo You Wish To Overwrite It?",
                                    ui::MB_YESNO | ui::MB_ICONQUESTION};
  EXPECT_EQ(driver.Messages(), (std::vector<test::ShownMessage>{question, question}));
  // The same words, each with the code of what it is about.
  EXPECT_EQ(driver.Questions(), (std::vector<int>{DNC_QUESTION_OVERWRITE_PROGRAM,
                                                  DNC_QUESTION_OVERWRITE_SCHEDULE}));
}

class TextCopy : public ::testing::Test {
 protected:
  // Drive A alone leads to a directory here; the test that needs drive B sets it itself.
  void SetUp() override { test_files.drives.SetDriveRoot('A', floppy.path()); }

  // Opens the target before the source, then copies. The copy object is gone when this returns, so
  // callers look at the floppy as a finished copy leaves it. EXPECT is used because gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  Outcome CopyToFloppy(const std::string& source_text,
                       const std::function<bool()>& before_piece = [] { return true; }) {
    pc.Write("O0042.PRG", source_text);
    ProgramTextCopy copy(files);
    EXPECT_TRUE(copy.OpenTarget(FloppyProgramPath(0, "O0042")));
    EXPECT_TRUE(copy.OpenSource(pc.path() + "O0042.PRG"));
    return copy.Copy(before_piece);
  }

  TempDir pc;
  TempDir floppy;
  test::RecordingDriver driver;
  test::TestFiles test_files;
  // Refers into test_files and so must be declared after it, since members are initialised in the
  // order of declaration.
  platform::FaultyFileSystem& files = test_files.files;
};

TEST_F(TextCopy, LinesArriveWholeWithCrLfEndsWhateverTheSourceHad) {
  const std::string long_line(200, 'X');
  // The 200 character line takes several pieces, yet gets a single CR LF at its real end. An
  // existing CR LF is not doubled, a CR inside a line stays as text, and a last line without an
  // end gets none. Byte 0x1A ends the text, so the N20 after it is not copied.
  const std::pair<std::string, std::string> cases[] = {
      {long_line + "\nN20\n", long_line + "\r\nN20\r\n"},
      {"N10\r\nN20\r\n", "N10\r\nN20\r\n"},
      {"N10\rG1\n", "N10\rG1\r\n"},
      {"N10\nN20", "N10\r\nN20"},
      {"N10\n\x1AN20\n", "N10\r\n"},
      {"", ""},
  };
  for (const auto& [source, target] : cases) {
    EXPECT_EQ(CopyToFloppy(source), Outcome::kCompleted);
    EXPECT_EQ(floppy.Read("O0042.NCP"), target);
  }
  EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(TextCopy, TheCallerIsAskedBeforeEachPiece) {
  int pieces = 0;
  const std::string text = std::string(100, 'X') + "\nN20\n";
  // The callback never stops the copy, because ++pieces > 0 holds from the first call on; it just
  // counts.
  EXPECT_EQ(CopyToFloppy(text, [&] { return ++pieces > 0; }), Outcome::kCompleted);
  // 79 characters, the rest of the long line, N20, and the end.
  EXPECT_EQ(pieces, 4);
}

// A copy that does not get through leaves the floppy as it was: the former
// program, or none, and no temporary file beside it.
TEST_F(TextCopy, ACopyThatFailsOrStopsLeavesTheTargetAsItWas) {
  // A fault number says which call of that kind fails, and 0 means none. pieces_allowed is how
  // many times the callback agrees before it says stop.
  struct Case {
    const char* name;
    int read_fault;
    int write_fault;
    int pieces_allowed;
    Outcome outcome;
    std::vector<std::string> messages;
  };
  // Byte 8 of the source is the newline that ends N20, so the failing read falls in the second
  // line. An allowance of 100 is far more than these three lines need and never stops the copy.
  // The read error shows a message; a write error is told by the outcome alone.
  const Case cases[] = {
      {"stopped before the second piece", 0, 0, 1, Outcome::kStopped, {}},
      {"read error in the second line", 8, 0, 100, Outcome::kReadFailed, {"Can not Read File"}},
      {"write error on the second piece", 0, 2, 100, Outcome::kWriteFailed, {}},
  };
  for (const Case& c : cases) {
    for (const bool former : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (former ? ", former copy there" : ", no former copy"));
      // Clears what the round before may have left, so that "no former copy" really starts without
      // one. Removing a missing file is no error here.
      std::filesystem::remove(floppy.path() + "O0042.NCP");
      if (former) floppy.Write("O0042.NCP", "OLD\r\n");
      driver.Clear();
      files.FailCall(platform::FileCall::kRead, c.read_fault);
      files.FailCall(platform::FileCall::kWrite, c.write_fault);
      int pieces = 0;
      EXPECT_EQ(CopyToFloppy("N10\nN20\nN30\n", [&] { return ++pieces <= c.pieces_allowed; }),
                c.outcome);
      // The faults are switched off before the checks, since ListMatching goes through the same
      // file system.
      files.FailCall(platform::FileCall::kRead, 0);
      files.FailCall(platform::FileCall::kWrite, 0);
      EXPECT_EQ(driver.Texts(), c.messages);
      EXPECT_EQ(floppy.Exists("O0042.NCP"), former);
      if (former) {
        EXPECT_EQ(floppy.Read("O0042.NCP"), "OLD\r\n");
      }
      // Counts all files on the floppy, so a forgotten temporary file would make one too many.
      EXPECT_EQ(files.ListMatching(floppy.path(), "*").size(), former ? 1u : 0u);
    }
  }
}

TEST_F(TextCopy, AMissingSourceLeavesTheTargetAsItWasOrAbsent) {
  floppy.Write("O0042.NCP", "OLD\r\n");
  // O0042 has a former copy on the floppy and O0043 has none, which covers both halves of the
  // rule.
  for (const char* name : {"O0042", "O0043"}) {
    ProgramTextCopy copy(files);
    EXPECT_TRUE(copy.OpenTarget(FloppyProgramPath(0, name)));
    EXPECT_FALSE(copy.OpenSource(pc.path() + "MISSING.PRG"));
    // Copy may be called after a failed OpenSource. It then reports kWriteFailed, not kReadFailed,
    // and leaves the target alone.
    EXPECT_EQ(copy.Copy([] { return true; }), Outcome::kWriteFailed);
  }
  EXPECT_EQ(floppy.Read("O0042.NCP"), "OLD\r\n");
  EXPECT_FALSE(floppy.Exists("O0043.NCP"));
  EXPECT_EQ(files.ListMatching(floppy.path(), "*").size(), 1u);
}

TEST_F(TextCopy, AnExistingTargetIsReplaced) {
  // The old text is much longer than the new one, so any tail left from it would show in the
  // comparison.
  floppy.Write("O0042.NCP", std::string(500, 'O'));
  EXPECT_EQ(CopyToFloppy("N10\n"), Outcome::kCompleted);
  EXPECT_EQ(floppy.Read("O0042.NCP"), "N10\r\n");
}

TEST_F(TextCopy, ATargetOnADriveWithoutADiskDoesNotOpen) {
  test_files.drives.SetDriveRoot('B', floppy.path() + "no-disk/");
  ProgramTextCopy copy(files);
  EXPECT_FALSE(copy.OpenTarget(FloppyProgramPath(1, "O0042")));
}

}  // namespace
}  // namespace tessaly
