// The schedule record, its .SKD file and SCHEDULE.DAT, against records and
// texts laid out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/error_table.h"
#include "schedule/job_schedule.h"
#include "schedule/job_schedule_dlg.h"
#include "schedule/schedule_words.h"
#include "schedule_fixture.h"

namespace tessaly::schedule_test {
namespace {

// SCHEDULE.DAT of a default schedule, as the disk holds it.
std::string DefaultScheduleDat(const std::string& name, const std::string& date) {
  // The header's four tokens end in one percent sign and each job's nine in another. The last
  // token of a group has no line break, so the next key follows the percent sign directly.
  std::string text = "SN" + name + "\r\nST0\r\nED" + date + "\r\nCD" + date + "%";
  for (int job = 1; job <= 18; ++job) {
    text += "JN" + std::to_string(job) +
            "\r\nPNO0000\r\nJP0\r\nSR0\r\nSD0\r\nSF0\r\nTE0\r\nTA0\r\nJS0%";
  }
  return text;
}

// Takes the whole array, NULs included, so a comparison also covers the padding after each text
// and shows a slot written at the wrong offset.
std::string RecordBytes(const CJobSchedule& schedule) {
  return std::string(schedule.Record().bytes.begin(), schedule.Record().bytes.end());
}

class ScheduleFilesTest : public ScheduleFixture {
 protected:
  // Loads `name` in file mode.
  CJobSchedule Loaded(const std::string& name) {
    CJobSchedule schedule(files_, config_, work_.path());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one. A failed load is reported and the test goes on with
    // the schedule as it is.
    EXPECT_TRUE(schedule.Load(name, CJobSchedule::kFileMode));
    return schedule;
  }
  // Parses SCHEDULE.DAT holding `text` into a default schedule.
  CJobSchedule Parsed(const std::string& text) {
    work_.Write("SCHEDULE.DAT", text);
    CJobSchedule schedule(files_, config_, work_.path());
    EXPECT_TRUE(schedule.ReadScheduleFile());
    return schedule;
  }
  // Exports `name` and gives what SCHEDULE.DAT holds on disk.
  std::string Exported(const std::string& name) {
    // A fresh schedule, so what is exported comes from the .SKD file on disk and not from a record
    // a test still holds in memory.
    CJobSchedule schedule(files_, config_, work_.path());
    EXPECT_NE(schedule.ExportScheduleFile(name), nullptr);
    return work_.Read("SCHEDULE.DAT");
  }
};

TEST_F(ScheduleFilesTest, DefaultRecordHoldsTheSlotTextsAndItsFileIs1166Bytes) {
  CJobSchedule schedule(files_, config_, work_.path());
  // 12 bytes of name, 18 jobs of 62, then 10 for ST and 14 for each date: 12 + 1116 + 38 = 1166.
  // The name slot holds the bare key "SN" until SaveAs fills it in.
  Bytes expected = DefaultRecord("", "04/09/97");
  EXPECT_EQ(RecordBytes(schedule), expected);
  schedule.SaveAs("J0042");
  Place(expected, 0, 12, "SNJ0042");
  EXPECT_EQ(jobs_.Read("J0042.SKD"), expected);
  EXPECT_EQ(JobFiles(), std::vector<std::string>{"J0042.SKD"});
}

TEST_F(ScheduleFilesTest, DefaultScheduleDatHas166TokensNineteenEndedByPercent) {
  jobs_.Write("J0042.SKD", DefaultRecord("J0042", "04/09/97"));
  const std::string text = Exported("J0042");
  EXPECT_EQ(text, DefaultScheduleDat("J0042", "04/09/97"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '%'), 19);
  // Tokens end in a line break or a percent sign. The header gives 3 breaks and the jobs 18 * 8 =
  // 144; with the 19 percent signs that makes 166, which is also 4 + 18 * 9.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 19, 166);
  EXPECT_EQ(text.back(), '%');
  // Read back into a schedule of another day, it gives the same slots.
  SetDate(2001, 2, 3);
  // Both dates come from the text, although the clock now stands at 2001. Load in file mode
  // differs here: it replaces the CD date with today's.
  EXPECT_EQ(RecordBytes(Parsed(text)), DefaultRecord("J0042", "04/09/97"));
}

TEST_F(ScheduleFilesTest, StatusTenFillsItsSlotAndTheNextJobFollowsItsPercent) {
  Bytes record = DefaultRecord("J0042", "04/09/97");
  PlaceJobSlot(record, 3, 8, "JS10");
  jobs_.Write("J0042.SKD", record);
  const CJobSchedule schedule = Loaded("J0042");
  // Job 3 starts at 12 + 62 * 2 = 136 and its status at 194. "JS10" takes all four bytes and
  // leaves no NUL, so byte 198 is already the J of "JN4". A reader that looks for a terminator
  // instead of stopping at the slot's width would run into job 4.
  EXPECT_EQ(RecordBytes(schedule).substr(JobAt(3) + 58, 5), "JS10J");
  EXPECT_EQ(schedule.Record().Job(3).Get(JobField::kStatus), "JS10");
  EXPECT_EQ(JobListLine(schedule.Record().Job(3)),
            "O0000\t0\t   0\t   0\tN\t00:00:00\t00:00:00\tERROR   ");
  EXPECT_NE(Exported("J0042").find("\r\nJS10%JN4\r\n"), std::string::npos);
}

struct ParseCase {
  const char* name;
  const char* text;
  // Slot texts expected afterwards: job 0 for the header (0 SN, 1 ST, 2 ED, 3 CD).
  std::vector<std::tuple<int, int, std::string>> slots;
};

// gtest finds this by argument-dependent lookup and prints the case's name for the parameter
// instead of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseTest : public ScheduleFilesTest, public ::testing::WithParamInterface<ParseCase> {};

std::string SlotOf(const CJobSchedule& schedule, int job, int slot) {
  if (job == 0) return schedule.Record().Get(kHeaderSlots[static_cast<std::size_t>(slot)]);
  return schedule.Record().Job(job).Get(static_cast<JobField>(slot));
}

TEST_P(ParseTest, StoresTokensByKey) {
  const ParseCase& c = GetParam();
  const CJobSchedule schedule = Parsed(c.text);
  for (const auto& [job, slot, text] : c.slots) {
    EXPECT_EQ(SlotOf(schedule, job, slot), text) << job << "/" << slot;
  }
  // Nothing else changed.
  CJobSchedule defaults(files_, config_, work_.path());
  // Builds the expected record by putting the listed slots into a default one. Both schedules are
  // made under the same fixed date, so their dates agree where a case does not set them.
  for (const auto& [job, slot, text] : c.slots) {
    if (job == 0) defaults.Record().Set(kHeaderSlots[static_cast<std::size_t>(slot)], text);
    if (job != 0) {
      JobBlock block = defaults.Record().Job(job);
      block.Set(static_cast<JobField>(slot), text);
      defaults.Record().SetJob(job, block);
    }
  }
  // Comparing whole records also catches a token stored where it does not belong, such as the SR9
  // after JN19 landing in some other job.
  EXPECT_EQ(schedule.Record(), defaults.Record());
}

// A JN token selects the job for the tokens after it, and header keys in between do not end that
// choice: in the first case JS3 still goes to job 2 after SN and CD. Cutting counts the key as
// part of the slot, so "PNO00421234" keeps eight characters, "PNO00421".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTest,
    ::testing::Values(
        ParseCase{"OtherOrderUnknownKeysBlankLinesLeadingSpaces",
                  "JN2\r\n  SR7\r\nXX99\r\n\r\nPNO0042\r\nSNJ0042\r\n   CD01/01/100%\r\nJS3",
                  {{2, 3, "SR7"}, {2, 1, "PNO0042"}, {0, 0, "SNJ0042"}, {0, 3, "CD01/01/100"},
                   {2, 8, "JS3"}}},
        ParseCase{"ControllerLineEndsLeaveOneCarriageReturn", "SNJ0042\r\r\nJN1\r\r\nSR5\r\r\n",
                  {{0, 0, "SNJ0042\r"}, {1, 0, "JN1\r"}, {1, 3, "SR5\r"}}},
        ParseCase{"CutFileLeavesTheRestAtDefaults", "SNJ0042\r\nST4\r\nED01/0",
                  {{0, 0, "SNJ0042"}, {0, 1, "ST4"}, {0, 2, "ED01/0"}}},
        ParseCase{"JobTokensBeforeTheFirstJobNumberAreSkipped", "SR9\r\nJN3\r\nSR4",
                  {{3, 3, "SR4"}}},
        ParseCase{"JobNumbersOutsideOneToEighteenAreSkippedWithTheirTokens",
                  "JN19\r\nSR9\r\nJN0\r\nSD9\r\nJN18\r\nSR1%",
                  {{18, 3, "SR1"}}},
        ParseCase{"TokensLongerThanTheirSlotAreCutToIt", "JN1\r\nPNO00421234\r\nTE123456789012",
                  {{1, 1, "PNO00421"}, {1, 6, "TE12345678"}}},
        ParseCase{"ANameThatWouldLeaveTheDirectoryIsKeptAsText", "SN../x", {{0, 0, "SN../x"}}}));

TEST_F(ScheduleFilesTest, EveryCutOfAGoodFileLoadsWithinItsBytes) {
  Bytes good = DefaultRecord("J0042", "01/02/95");
  // A status that fills its slot, in the last job, so the cuts also pass through a text with no
  // NUL between it and the ST slot at 1128.
  PlaceJobSlot(good, 18, 8, "JS10");
  for (std::size_t length = 0; length <= good.size(); ++length) {
    jobs_.Write("J0007.SKD", good.substr(0, length));
    const CJobSchedule schedule = Loaded("J0007");
    Bytes expected = DefaultRecord("J0007", "04/09/97");
    // The file's bytes overlay a default record that already carries the requested name. Cut after
    // six bytes, "SNJ004" over "SNJ0007" gives "SNJ0047"; at length 0 the defaults stand alone.
    expected.replace(0, length, good.substr(0, length));
    // Placed after the overlay because loading renews the current date last, whatever the file
    // held there.
    Place(expected, 1152, 14, "CD04/09/97");
    ASSERT_EQ(RecordBytes(schedule), expected) << length;
  }
}

TEST_F(ScheduleFilesTest, TheFileIsReadThroughTheTextTranslation) {
  Bytes record = DefaultRecord("J0042", "04/09/97");
  record[7 + 1] = '\n';  // a meaningless byte after SN's terminator
  Bytes on_disk = record;
  // The disk now holds 1167 bytes. Reading must fold the pair into one line feed before counting,
  // or the slots after it would sit one byte too far on.
  on_disk.replace(8, 1, "\r\n");
  jobs_.Write("J0042.SKD", on_disk);
  EXPECT_EQ(RecordBytes(Loaded("J0042")), record);
}

TEST_F(ScheduleFilesTest, RemainingSheetsAreRequiredLessDoneOverAllJobs) {
  CJobSchedule schedule(files_, config_, work_.path());
  JobBlock job = schedule.Record().Job(4);
  job.Set(JobField::kSheetsRequired, "SR10");
  job.Set(JobField::kSheetsDone, "SD25");
  schedule.Record().SetJob(4, job);
  schedule.UpdateRemainingSheets();
  // The other jobs add 0 - 0, so the sum is 10 - 25 = -15. Overproduction shows as a negative
  // number and is not held at zero.
  EXPECT_EQ(schedule.Record().Get(kRemainingSheetsSlot), "ST-15");
}

TEST_F(ScheduleFilesTest, DatesCountTheYearFrom1900) {
  const struct {
    int year, month, day;
    const char* text;
  } cases[] = {{1997, 4, 9, "04/09/97"}, {2000, 1, 1, "01/01/100"}, {2026, 12, 19, "12/19/126"}};
  for (const auto& c : cases) {
    SetDate(c.year, c.month, c.day);
    // The year is the plain difference from 1900, not its last two digits: 2000 gives 100 and 2026
    // gives 126. Month and day keep two digits.
    EXPECT_EQ(GetDateString(), c.text);
  }
}

TEST_F(ScheduleFilesTest, FileModeRenewsTheCurrentDateOnLoadAndTheEditDateOnSave) {
  jobs_.Write("J0042.SKD", DefaultRecord("J0042", "01/02/95"));
  CJobSchedule schedule = Loaded("J0042");
  EXPECT_EQ(schedule.Record().Get(kEditDateSlot), "ED01/02/95");
  EXPECT_EQ(schedule.Record().Get(kCurrentDateSlot), "CD04/09/97");
  // Moving the day between load and save tells the two dates apart: ED takes the day of the save,
  // while CD keeps the day of the load.
  SetDate(1997, 4, 10);
  schedule.Save();
  Bytes expected = DefaultRecord("J0042", "01/02/95");
  Place(expected, 1138, 14, "ED04/10/97");
  Place(expected, 1152, 14, "CD04/09/97");
  EXPECT_EQ(jobs_.Read("J0042.SKD"), expected);
}

TEST_F(ScheduleFilesTest, ACopiedFileKeepsItsOwnNameThroughLoadSaveAndExport) {
  jobs_.Write("J0043.SKD", DefaultRecord("J0042", "04/09/97"));
  CJobSchedule schedule = Loaded("J0043");
  EXPECT_EQ(schedule.Record().Get(kNameSlot), "SNJ0042");
  // Save goes to the name given to Load, not to the one in the SN slot. Today is also the date in
  // the file, so renewing both dates leaves the bytes equal.
  schedule.Save();
  EXPECT_EQ(jobs_.Read("J0043.SKD"), DefaultRecord("J0042", "04/09/97"));
  EXPECT_EQ(Exported("J0043").substr(0, 9), "SNJ0042\r\n");
}

TEST_F(ScheduleFilesTest, FileNameIsAtMostFiveCharactersAfterTheKey) {
  const struct {
    const char* slot;
    const char* name;
  } cases[] = {{"SNJ0042", "J0042"}, {"SN", ""}, {"SNJ42", "J42"}, {"SNJ00421234", "J0042"}};
  // The two-letter key is skipped and at most five characters follow, so "SNJ00421234" gives
  // "J0042" while the slot itself keeps the longer text.
  for (const auto& c : cases) {
    CJobSchedule schedule(files_, config_, work_.path());
    schedule.Record().Set(kNameSlot, c.slot);
    EXPECT_EQ(schedule.GetFileName(), c.name) << c.slot;
  }
}

class SaveFailureTest : public ScheduleFilesTest {
 protected:
  std::vector<std::string> Boxes() { return op_.Texts(); }
  // Registers itself as the dialog driver for as long as the fixture lives, and answers each
  // message box with OK since no other answer is queued.
  Operator op_;
};

TEST_F(SaveFailureTest, AFailedWriteKeepsTheFormerScheduleAndReportsError30) {
  const Bytes former = DefaultRecord("J0042", "01/02/95");
  jobs_.Write("J0042.SKD", former);
  CJobSchedule schedule = Loaded("J0042");
  files_.FailCall(platform::FileCall::kWrite, 1);
  schedule.Save();
  EXPECT_EQ(jobs_.Read("J0042.SKD"), former);
  // The directory must hold the one file and nothing else, so a half-written or temporary file
  // left by the failed save would show here.
  EXPECT_EQ(JobFiles(), std::vector<std::string>{"J0042.SKD"});
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(ErrorMessage(Error::kCanNotOpenFile))});
}

TEST_F(SaveFailureTest, AMissingDirectoryReportsError30) {
  config_.SetupConfig(jobs_.path() + "missing/", "", "", 1, 0, 0, 0);
  CJobSchedule schedule(files_, config_, work_.path());
  schedule.SaveAs("J0042");
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(ErrorMessage(Error::kCanNotOpenFile))});
}

TEST_F(SaveFailureTest, ExportWithoutAScheduleFileLeavesScheduleDatAlone) {
  work_.Write("SCHEDULE.DAT", "old");
  CJobSchedule schedule(files_, config_, work_.path());
  // The schedule has to be found before SCHEDULE.DAT is opened for writing, or the old contents
  // would be lost. A missing schedule is told by the null result alone, without a box.
  EXPECT_EQ(schedule.ExportScheduleFile("J0042"), nullptr);
  EXPECT_EQ(work_.Read("SCHEDULE.DAT"), "old");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SaveFailureTest, AReadErrorIsShownAndNotTakenForAShortFile) {
  jobs_.Write("J0042.SKD", DefaultRecord("J0042", "01/02/95"));
  work_.Write("SCHEDULE.DAT", DefaultScheduleDat("J0042", "01/02/95"));
  CJobSchedule schedule(files_, config_, work_.path());
  files_.FailCall(platform::FileCall::kRead, 1);
  EXPECT_FALSE(schedule.Load("J0042", CJobSchedule::kFileMode));
  // The failure is armed anew before each of the three calls. All three must fail, yet just two
  // boxes are expected.
  files_.FailCall(platform::FileCall::kRead, 1);
  EXPECT_FALSE(schedule.ReadScheduleFile());
  files_.FailCall(platform::FileCall::kRead, 1);
  EXPECT_EQ(schedule.ExportScheduleFile("J0042"), nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{std::string(ErrorMessage(Error::kCanNotReadFile)),
                                               std::string(ErrorMessage(Error::kCanNotReadFile))}));
}

TEST_F(ScheduleFilesTest, StatusCodesOutsideTheTableHaveAWordOfTheirOwn) {
  // Codes 0 and 10 have words of their own, and 11 and -1 are the first ones past either end. The
  // words are padded to eight characters.
  EXPECT_EQ(StatusWord(0), "-      -");
  EXPECT_EQ(StatusWord(10), "ERROR   ");
  EXPECT_EQ(StatusWord(11), "UNKNOWN ");
  EXPECT_EQ(StatusWord(-1), "UNKNOWN ");
  EXPECT_EQ(StatusWord(99).size(), 8u);
}

}  // namespace
}  // namespace tessaly::schedule_test
