// SETUP.DAT: its readers, the text written for sending, and the setup files
// made from a received one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "setup/setup_data.h"
#include "setup/setup_exchange.h"
#include "setup_fixture.h"
#include "support/recording_driver.h"

namespace tessaly::setup_test {
namespace {

// Checks both directions of SETUP.DAT. For reception, Receive puts a text into the working
// directory and CSetupData::Save turns it into a .SET and a .GMT file for O0042. For sending,
// ExportSetupDat takes the fresher of a program's two files, writes SETUP.DAT and hands it back
// open for reading. The two token readers and the time parser are tested by themselves first,
// since their rules for ends, limits and bad numbers explain the record cases further down. Cut
// inputs are tried at every length.
class SetupExchangeTest : public SetupFixture {
 protected:
  Bytes Program(const std::string& name) const { return programs_.Read(name); }

  // A text file in the working directory, open for text reading.
  std::unique_ptr<platform::DosFile> TextFile(std::string_view bytes) {
    // Text reading turns \r\n into a single line feed, so the cases can be written with either
    // ending.
    work_.Write("IN.DAT", bytes);
    return files_.Open(work_.path() + "IN.DAT", "r");
  }

  void Receive(const Bytes& setup_dat) {
    work_.Write("SETUP.DAT", setup_dat);
    CSetupData setup(files_, config_, work_.path());
    // The file names come from this call, not from the first line of the text: a text that starts
    // with O1 still gives O0042.SET.
    setup.SetProgram("O0042");
    setup.Save(CSetupData::kFromSetupDat);
  }

  test::RecordingDriver driver_;
};

Bytes Lines(const std::vector<std::string>& lines) {
  Bytes text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Record lines 1 to `count`, empty unless given.
Bytes RecordLines(const std::map<int, std::string>& given, int count = 28) {
  std::vector<std::string> lines;
  for (int line = 1; line <= count; ++line) {
    const auto found = given.find(line);
    lines.push_back(found == given.end() ? std::string() : found->second);
  }
  return Lines(lines);
}

std::string ReadAll(platform::DosFile& file) {
  std::string text;
  // The character stays an int until it has been compared with kEof. Reading starts where the file
  // stands, so an exported file has to come back set to its start.
  for (int c = file.GetChar(); c != platform::kEof; c = file.GetChar()) text += static_cast<char>(c);
  return text;
}

std::string WithoutCr(Bytes text) {
  std::erase(text, '\r');
  return text;
}

TEST_F(SetupExchangeTest, ReadTokenEndsValuesAtLineFeedPercentOrTheEnd) {
  struct Read {
    std::string value;
    // The value up to its first space: "AB C" has the key AB. Leading spaces are skipped, a
    // leading tab is not.
    std::string key;
    // What ended the value, or kEof. Past the limit this is an ordinary character, and it is lost:
    // ABCDE with limit 2 reads AB, gives back C and goes on with DE.
    int end;
    bool operator==(const Read&) const = default;
  };
  const struct {
    const char* name;
    std::string text;
    std::size_t limit;
    std::vector<Read> reads;
  } cases[] = {
      {"spaces skipped", "  AB C\r\nX", 100, {{"AB C", "AB", '\n'}, {"X", "X", platform::kEof}}},
      {"empty line", "\n\nZ%", 100, {{"", "", '\n'}, {"", "", '\n'}, {"Z", "Z", '%'}}},
      {"percent right away", "%", 100, {{"", "", '%'}}},
      {"empty file", "", 100, {{"", "", platform::kEof}}},
      {"tab belongs to the value", "\tA\n", 100, {{"\tA", "\tA", '\n'}}},
      {"value over the limit runs on", "ABCDE\n", 2, {{"AB", "AB", 'C'}, {"DE", "DE", '\n'}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = TextFile(c.text);
    std::vector<Read> reads;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      Read read;
      read.end = ReadToken(*file, read.value, read.key, c.limit);
      reads.push_back(read);
    }
    EXPECT_EQ(reads, c.reads);
  }
}

TEST_F(SetupExchangeTest, ReadEntryFieldSkipsPercentAndEndsAtComma) {
  // Percents in front of a field are skipped, but one behind a character ends it: "7%8" gives 7
  // and then 8. Leading spaces are kept here, unlike in ReadToken.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, int>> reads;
  } cases[] = {
      {"fields of a line", "%1, A,,CD\n", {{"1", ','}, {" A", ','}, {"", ','}, {"CD", '\n'}}},
      {"closing percents", "5\n%%", {{"5", '\n'}, {"", platform::kEof}}},
      {"percent ends a field", "7%8", {{"7", '%'}, {"8", platform::kEof}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = TextFile(c.text);
    std::vector<std::pair<std::string, int>> reads;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      std::string value;
      const int end = ReadEntryField(*file, value, kSetupValueLimit);
      reads.emplace_back(value, end);
    }
    EXPECT_EQ(reads, c.reads);
  }
}

TEST_F(SetupExchangeTest, TimeEstimateIsHoursMinutesAndSeconds) {
  // Missing and unreadable parts count as 0 and a fourth part is ignored. A lone number is hours,
  // so 5 gives 5 * 3600 = 18000, and 100 hours are accepted.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"01:30:00", 5400}, {"100:00:05", 360005}, {"1:2:3", 3723}, {"5", 18000},
      {"", 0},            {"aa:10:xx", 600},      {"0:0:59", 59}, {"1:2:3:4", 3723},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(ParseTimeEstimate(text), seconds) << text;
}

// A .SET file that sets every field the text carries.
Bytes SetSource(std::int32_t time_estimate) {
  Bytes record = DefaultSetRecord();
  PutText(record, set::kName, "IGNORED");
  Put32(record, set::kRequiredSheets, 12);
  Put32(record, set::kTime, time_estimate);
  PutText(record, set::kCustomer, "ACME");
  PutText(record, set::kPart, "BRACKET");
  PutText(record, set::kProgrammer, "JOE");
  PutText(record, set::kDueDate, "12/31/97");
  PutText(record, set::kNextOperation, "BD");
  Put32(record, set::kRequiredParts, 100);
  Put32(record, set::kPartsPerSheet, 4);
  const std::int32_t clamps[] = {1000, 2500, -1234, 0};
  for (std::size_t i = 0; i < 4; ++i) Put32(record, set::kClamp1 + 4 * i, clamps[i]);
  Put32(record, set::kSizeX, 48000);
  Put32(record, set::kSizeY, 96000);
  Put32(record, set::kThickness, 125);
  PutText(record, set::kMaterialType, "ALUMINIUM");
  // One character for one setting: multi-part 7, the four check marks 1 0 1 0, unit M and clamp
  // type H. The export turns the 7 into 0, whereas the editor stores it back unchanged.
  PutText(record, set::kMultiPart, "7101" "0MH");
  PutText(record, set::kComments, std::string(60, 'c'));
  Put32(record, set::kEntryCount, 1);
  Put32(record, set::kSecondCount, 3);
  return record + SetEntry(1, "ABCD", 1, 2, 3, 4, 5);
}

TEST_F(SetupExchangeTest, SetupDatFromASetFile) {
  const struct {
    // 0 cuts the material to six characters, ALUMIN; 1 and -1 leave it whole.
    int name_format;
    std::int32_t time;
    const char* time_line;
    const char* material_line;
  } cases[] = {{0, 3661, "01:01:01", "ALUMIN"}, {1, 360000, "100:00:00", "ALUMINIUM"},
               {-1, 59, "00:00:59", "ALUMINIUM"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name_format);
    config_.SetupConfig("", programs_.path(), "NCP", c.name_format, 0, 0, 0);
    programs_.Write("O1234.SET", SetSource(c.time));
    CSetupData setup(files_, config_, work_.path());
    auto file = setup.ExportSetupDat("O1234");
    ASSERT_NE(file, nullptr);
    // 28 record lines, then the entry behind a single %, then %% without a line end. The third and
    // fourth length of an entry have two decimals, the others three.
    const Bytes expected =
        Lines({"O1234", "12", c.time_line, "ACME", "BRACKET", "JOE", "12/31/97", "BD", "100", "4",
               "1.000", "2.500", "-1.234", "0.000", "48.000", "96.000", "0.125", c.material_line,
               "0", "1", "0", "1", "0", "M", "H", std::string(60, 'c'), "1", "3"}) +
        "%1,A,B,CD,1.000,2.000,3.00,4.00,5.000\r\n%%";
    EXPECT_EQ(work_.Read("SETUP.DAT"), expected);
    // The returned file is read from its first character on, and text reading leaves out the
    // returns that are on disk.
    EXPECT_EQ(ReadAll(*file), WithoutCr(expected));
  }
}

Bytes GmtSource() {
  Bytes file(696, '\0');
  Put32(file, gmt::kSizeX, 1500);
  // Offset 12 is the fourth clamp, at four bytes a clamp. Minus 7 thousandths must keep its sign
  // and zeros, as -0.007.
  Put32(file, gmt::kClamp1 + 12, -7);
  PutText(file, gmt::kComment, "FROM GMT");
  PutText(file, gmt::kUnitTag, "ENGL7");
  Put16(file, gmt::kEntryCount, 1);
  Put16(file, gmt::kSecondCount, 4);
  PutText(file, gmt::kProgrammer, "ANN");
  PutText(file, gmt::kMaterialType, "STEEL");
  PutText(file, gmt::kPart, "PANEL");
  PutText(file, gmt::kBlockDelete, "Y");
  Put16(file, gmt::kPartsPerSheet, 6);
  // Lengths in a .GMT entry are thousandths, so 1000 to 5000 here and 1 to 5 in SetSource give the
  // same line of text.
  return file + GmtEntry(1, "ABCD", 1000, 2000, 3000, 4000, 5000);
}

TEST_F(SetupExchangeTest, SetupDatFromAGmtFileHasDefaultsForWhatItDoesNotCarry) {
  programs_.Write("O7.GMT", GmtSource());
  CSetupData setup(files_, config_, work_.path());
  ASSERT_NE(setup.ExportSetupDat("O7"), nullptr);
  // Sheets, time, customer, due date, next operation and required parts come out as defaults. The
  // Y for block delete appears as 1.
  EXPECT_EQ(work_.Read("SETUP.DAT"),
            Lines({"O7", "0", "00:00:00", "", "PANEL", "ANN", "00/00/00", "", "0", "6", "0.000",
                   "0.000", "0.000", "-0.007", "1.500", "0.000", "0.000", "STEEL", "0", "1", "0",
                   "1", "1", "I", "L", "FROM GMT", "1", "4"}) +
                "%1,A,B,CD,1.000,2.000,3.00,4.00,5.000\r\n%%");
}

TEST_F(SetupExchangeTest, FresherFileIsTheSource) {
  programs_.Write("O1234.SET", SetSource(0));
  programs_.Write("O1234.GMT", GmtSource());
  for (const bool gmt_newer : {false, true}) {
    gmt_newer ? Age("O1234.SET", "O1234.GMT") : Age("O1234.GMT", "O1234.SET");
    CSetupData setup(files_, config_, work_.path());
    ASSERT_NE(setup.ExportSetupDat("O1234"), nullptr);
    // 25 characters reach exactly to the end of the .SET source's customer: 7 for O1234, 4 for 12
    // and 10 for the time, line ends included, and 4 for ACME. The .GMT source has an empty
    // customer line instead.
    const std::string customer_line = work_.Read("SETUP.DAT").substr(0, 25);
    EXPECT_EQ(customer_line.find("ACME") == std::string::npos, gmt_newer) << customer_line;
  }
}

TEST_F(SetupExchangeTest, NoSetupDataOrNoSetupDatGivesNothing) {
  CSetupData setup(files_, config_, work_.path());
  EXPECT_EQ(setup.ExportSetupDat("O1"), nullptr);
  EXPECT_FALSE(work_.Exists("SETUP.DAT"));
  programs_.Write("O1.SET", DefaultSetRecord());
  // Here the source exists but SETUP.DAT cannot be created; the result is the same null pointer,
  // again without a message.
  CSetupData without_work_dir(files_, config_, work_.path() + "missing/");
  EXPECT_EQ(without_work_dir.ExportSetupDat("O1"), nullptr);
  EXPECT_TRUE(driver_.Messages().empty());
}

// Every cut of a .SET file: the text carries the record as far as the file
// has it and the entries the file holds whole, never more than counted.
TEST_F(SetupExchangeTest, CutSetFileGivesOnlyTheEntriesItHolds) {
  Bytes file = SetSource(10);
  Put32(file, set::kEntryCount, 2);
  file += SetEntry(2, "EFGH", 0, 0, 0, 0, 0);
  for (std::size_t length = 0; length <= file.size(); ++length) {
    programs_.Write("O1.SET", file.substr(0, length));
    CSetupData setup(files_, config_, work_.path());
    auto exported = setup.ExportSetupDat("O1");
    // Even an empty .SET file counts as a source and gives a full set of record lines.
    ASSERT_NE(exported, nullptr);
    const std::string text = ReadAll(*exported);
    // The count is stored low byte first, so its first byte is enough to make it 2; before that it
    // reads as 0.
    const std::size_t counted = length > set::kEntryCount ? 2 : 0;
    // The record takes 284 bytes and an entry 48: a file of 331 bytes gives no entry, one of 332
    // the first.
    const std::size_t whole = length >= 284 ? (length - 284) / 48 : 0;
    // The closing %% has no line end, so the line feeds are the 28 record lines plus the entries.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 28 + std::min(counted, whole)) << length;
    ASSERT_TRUE(text.ends_with("%%")) << length;
  }
}

const std::vector<std::string> kReceivedLines = {
    "O0042", " 12", "01:30:05", "ACME", "BRACKET", "JOE", "12/31/97", "BD", "100", "4",
    "1.5", "2.3", "-1.2345", "0", "48", "96.0005", "0.125", "ALUMINIUM", "3", "1",
    "0", "1", "0", "M", "H", "A COMMENT", "2", "9"};
// The % stands in front of the first entry alone; the second begins right after the line feed.
const Bytes kReceivedEntries =
    "%1,A,B,CD,1.000,2.000,3.00,4.00,5.000\r\n2,E,F,GH,-1,0.5,0,0,12.3456\r\n%%";

TEST_F(SetupExchangeTest, ReceivedSetupDatBecomesTheSetupFiles) {
  Receive(Lines(kReceivedLines) + kReceivedEntries);

  // Starting from the default record has the bytes that no line of the text sets compared too.
  Bytes record = DefaultSetRecord();
  PutText(record, set::kName, "O0042");
  Put32(record, set::kRequiredSheets, 12);
  Put32(record, set::kTime, 5405);
  PutText(record, set::kCustomer, "ACME");
  PutText(record, set::kPart, "BRACKET");
  PutText(record, set::kProgrammer, "JOE");
  PutText(record, set::kDueDate, "12/31/97");
  PutText(record, set::kNextOperation, "BD");
  Put32(record, set::kRequiredParts, 100);
  Put32(record, set::kPartsPerSheet, 4);
  // Cutting goes towards zero: -1.2345 becomes -1234, as 96.0005 becomes 96000 below.
  const std::int32_t clamps[] = {1500, 2300, -1234, 0};
  for (std::size_t i = 0; i < 4; ++i) Put32(record, set::kClamp1 + 4 * i, clamps[i]);
  Put32(record, set::kSizeX, 48000);
  Put32(record, set::kSizeY, 96000);
  Put32(record, set::kThickness, 125);
  PutText(record, set::kMaterialType, "ALUMINIUM");
  PutText(record, set::kMultiPart, "3101" "0MH");
  PutText(record, set::kComments, "A COMMENT");
  Put32(record, set::kEntryCount, 2);
  Put32(record, set::kSecondCount, 9);
  // A .SET entry takes the received 12.3456 with its fourth decimal, while the .GMT entry below
  // holds 12345 thousandths.
  EXPECT_EQ(Program("O0042.SET"), record + SetEntry(1, "ABCD", 1, 2, 3, 4, 5) +
                                      SetEntry(2, "EFGH", -1, 0.5, 0, 0, 12.3456));

  const Bytes gmt_file = Program("O0042.GMT");
  ASSERT_EQ(gmt_file.size(), 696u + 2 * 68);
  EXPECT_EQ(At(gmt_file, gmt::kUnitTag, 5), "METR3");
  EXPECT_EQ(Int16At(gmt_file, gmt::kEntryCount), 2);
  EXPECT_EQ(Int16At(gmt_file, gmt::kSecondCount), 9);
  EXPECT_EQ(At(gmt_file, gmt::kBlock + 16, 4), "METR");
  EXPECT_EQ(gmt_file.substr(gmt::kEntries), GmtEntry(1, "ABCD", 1000, 2000, 3000, 4000, 5000) +
                                                GmtEntry(2, "EFGH", -1000, 500, 0, 0, 12345));
  // The .SET file is written last and so counts as the fresher.
  EXPECT_GE(ModifiedTime("O0042.SET"), ModifiedTime("O0042.GMT"));
}

// Decimal text is cut after its third decimal as written, never through a
// binary product that lands a hair below; the lengths then go out again as
// they came.
TEST_F(SetupExchangeTest, LengthsSurviveAReceptionAndTheNextSendingUnchanged) {
  Receive(RecordLines({{1, "O0042"}, {11, "1.001"}, {12, "1.005"}, {13, "12.3456"}, {14, "-1.2345"},
                       {15, "2.3"}, {16, "95.999"}, {17, "0.001"}, {27, "1"}, {28, "9"}}) +
          "%1,A,B,CD,1.001,1.005,12.3456,-1.2345,9.999\r\n%%");
  const Bytes set_file = Program("O0042.SET");
  const std::int32_t clamps[] = {1001, 1005, 12345, -1234};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Int32At(set_file, set::kClamp1 + 4 * i), clamps[i]);
  EXPECT_EQ(Int32At(set_file, set::kSizeX), 2300);
  EXPECT_EQ(Int32At(set_file, set::kSizeY), 95999);
  EXPECT_EQ(Int32At(set_file, set::kThickness), 1);
  EXPECT_EQ(Program("O0042.GMT").substr(gmt::kEntries),
            GmtEntry(1, "ABCD", 1001, 1005, 12345, -1234, 9999));

  CSetupData setup(files_, config_, work_.path());
  ASSERT_NE(setup.ExportSetupDat("O0042"), nullptr);
  const Bytes sent = work_.Read("SETUP.DAT");
  EXPECT_NE(sent.find("\r\n1.001\r\n1.005\r\n12.345\r\n-1.234\r\n2.300\r\n95.999\r\n0.001\r\n"),
            Bytes::npos)
      << sent;
}

TEST_F(SetupExchangeTest, ReceivedSetupDatEdgeCases) {
  const Bytes head = Lines({"O1", "5", "0:0:1"});
  const struct {
    const char* name;
    // In the over-long case the value is cut after 100 characters and the X behind them is lost,
    // so PART lands in the next field; the customer field itself holds 32. Numbers are read as far
    // as they go: 12abc gives 12, abc gives 0, -.5 gives -500 thousandths, and 1e300 is held at
    // the largest 32-bit value.
    Bytes text;
    // Fields of lines that were not reached keep their defaults, such as the date 00/00/00, while
    // an empty line that was read clears its field to zero bytes.
    std::vector<std::pair<std::size_t, Bytes>> fields;  // record offset, bytes
    // Running out of text leaves one blank entry and then stops: with 3 counted and 1 sent, 2 are
    // written, though the stored count stays 3.
    Bytes entries;
    std::size_t gmt_entries;
  } cases[] = {
      {"a record line ended by % ends the record", head + "CUST\r\nPART%9,Z,Z,ZZ,0,0,0,0,0\r\n%%",
       {{set::kCustomer, Padded("CUST", 32)}, {set::kPart, Padded("PART", 32)},
        {set::kDueDate, Padded("00/00/00", 10)}, {set::kEntryCount, Bytes(4, '\0')}},
       "", 0},
      {"entries start right after the %",
       RecordLines({{1, "O1"}}, 26) + "2%7,X,Y,ZZ,1,2,3,4,5\r\n%%",
       {{set::kEntryCount, Bytes("\2\0\0\0", 4)}, {set::kSecondCount, Bytes(4, '\0')},
        {set::kReposition, Bytes(1, '\0')}, {set::kDueDate, Bytes(10, '\0')}},
       SetEntry(7, "XYZZ", 1, 2, 3, 4, 5) + SetEntry(0, "", 0, 0, 0, 0, 0), 2},
      {"more entries counted than sent",
       RecordLines({{1, "O1"}, {27, "3"}}) + "%1,A,B,CD,1,2,3,4,5\r\n%%",
       {{set::kEntryCount, Bytes("\3\0\0\0", 4)}},
       SetEntry(1, "ABCD", 1, 2, 3, 4, 5) + SetEntry(0, "", 0, 0, 0, 0, 0), 2},
      {"over-long values are cut and run on",
       head + std::string(100, 'C') + "XPART\r\nJOE%",
       {{set::kCustomer, std::string(32, 'C')}, {set::kPart, Padded("PART", 32)},
        {set::kProgrammer, Padded("JOE", 32)}},
       "", 0},
      {"numbers that are no numbers",
       RecordLines({{1, "O123456789"}, {2, "abc"}, {3, "x:1:y"}, {7, "0123456789ABC"},
                    {8, "XYZ"}, {9, "12abc"}, {10, "-7"}, {11, "x.5"}, {12, "-.5"}, {13, "+2"},
                    {14, "1e1"}, {15, "1e300"}, {16, "-1e300"}, {17, "nan"}},
                   26) +
           "%",
       {{set::kName, Padded("O1234567", 10)}, {set::kRequiredSheets, Bytes(4, '\0')},
        {set::kTime, Bytes("\x3C\0\0\0", 4)}, {set::kDueDate, "0123456789"},
        {set::kNextOperation, "XY"}, {set::kRequiredParts, Bytes("\x0C\0\0\0", 4)},
        {set::kPartsPerSheet, Bytes("\xF9\xFF\xFF\xFF", 4)}, {set::kClamp1, Bytes(4, '\0')},
        {set::kClamp1 + 4, Bytes("\x0C\xFE\xFF\xFF", 4)}, {set::kClamp1 + 8, Bytes("\xD0\x07\0\0", 4)},
        {set::kClamp1 + 12, Bytes("\x10\x27\0\0", 4)}, {set::kSizeX, "\xFF\xFF\xFF\x7F"},
        {set::kSizeY, Bytes("\0\0\0\x80", 4)}, {set::kThickness, Bytes(4, '\0')},
        {set::kMultiPart, Bytes(7, '\0')}},
       "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(programs_.path() + "O0042.SET");
    // A .GMT file left from the case before would keep its length if it were longer, and the size
    // check below would measure that.
    std::filesystem::remove(programs_.path() + "O0042.GMT");
    Receive(c.text);
    const Bytes saved = Program("O0042.SET");
    ASSERT_EQ(saved.size(), 284 + c.entries.size());
    for (const auto& [offset, bytes] : c.fields) {
      EXPECT_EQ(At(saved, offset, bytes.size()), bytes) << "offset " << offset;
    }
    EXPECT_EQ(saved.substr(284), c.entries);
    EXPECT_EQ(Program("O0042.GMT").size(), 696 + 68 * c.gmt_entries);
  }
}

TEST_F(SetupExchangeTest, ReceptionReplacesTheEntriesOfAnExistingGmtFileButNotItsBlock) {
  Bytes before(696, 'b');
  Put16(before, gmt::kEntryCount, 3);
  for (std::int16_t i = 1; i <= 3; ++i) before += GmtEntry(i, "OLD!", 9, 9, 9, 9, 9);
  programs_.Write("O0042.GMT", before);
  Receive(Lines(kReceivedLines) + kReceivedEntries);
  const Bytes after = Program("O0042.GMT");
  ASSERT_EQ(after.size(), before.size());
  // The old block of 444 bytes stays although the text brings other values; the entry count does
  // follow the text, from 3 to 2.
  EXPECT_EQ(At(after, gmt::kBlock, 444), At(before, gmt::kBlock, 444));
  EXPECT_EQ(Int16At(after, gmt::kEntryCount), 2);
  // The file is not shortened: the third old entry stays behind the two new ones.
  EXPECT_EQ(after.substr(gmt::kEntries), GmtEntry(1, "ABCD", 1000, 2000, 3000, 4000, 5000) +
                                             GmtEntry(2, "EFGH", -1000, 500, 0, 0, 12345) +
                                             GmtEntry(3, "OLD!", 9, 9, 9, 9, 9));
}

TEST_F(SetupExchangeTest, MissingSetupDatWritesNothing) {
  // Receive is not used, since it would write the SETUP.DAT that has to be missing.
  CSetupData setup(files_, config_, work_.path());
  setup.SetProgram("O0042");
  setup.Save(CSetupData::kFromSetupDat);
  EXPECT_TRUE(ProgramFiles().empty());
  EXPECT_TRUE(driver_.Messages().empty());
}

TEST_F(SetupExchangeTest, EveryCutOfAReceivedSetupDatGivesWholeRecords) {
  const Bytes text = Lines(kReceivedLines) + kReceivedEntries;
  for (std::size_t length = 0; length <= text.size(); ++length) {
    std::filesystem::remove(programs_.path() + "O0042.SET");
    std::filesystem::remove(programs_.path() + "O0042.GMT");
    // Length 0 gives an empty SETUP.DAT, which unlike a missing one still produces both files.
    Receive(text.substr(0, length));
    const std::size_t set_size = Program("O0042.SET").size();
    ASSERT_GE(set_size, 284u) << length;
    ASSERT_EQ((set_size - 284) % 48, 0u) << length;
    // Two is the count in the full text; a cut may lose entries, but must not add a third.
    ASSERT_LE(set_size, 284u + 2 * 48) << length;
    ASSERT_GE(Program("O0042.GMT").size(), 696u) << length;
  }
  EXPECT_TRUE(driver_.Messages().empty());
}

}  // namespace
}  // namespace tessaly::setup_test
