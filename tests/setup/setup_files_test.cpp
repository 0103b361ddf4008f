// The binary setup files: what a save writes at which offset, where the
// machine parameter block comes from, which file loads, and that cut files
// load without reading past their end.
#include <gtest/gtest.h>

#include <string>

#include "setup/setup_data.h"
#include "setup_fixture.h"
#include "support/recording_driver.h"
#include "tessalydnc_ids.h"

namespace tessaly::setup_test {
namespace {

// Checks the bytes that CSetupData puts into the .SET and .GMT files of a program, and what it
// takes back from them. A test builds its input as raw bytes or through SaveNew, then loads or
// saves with a fresh CSetupData and compares the resulting file with bytes laid out by hand at
// fixed offsets. The two formats feed each other: a missing file is created from the one that
// exists, with entries converted between thousandths and real values. Whether a file already
// exists therefore decides which path a save takes, so loops delete files between passes.
// Questions to the user go through driver_, where the expected answer has to be queued before the
// load.
class SetupFilesTest : public SetupFixture {
 protected:
  // Saves the record of a program with no setup files yet.
  void SaveNew(const std::string& name, char unit = 'I', char clamp = 'L') {
    // Each call starts a new object and loads nothing, so the record holds defaults apart from the
    // two fields set here, whatever files an earlier call left behind.
    CSetupData setup(files_, config_);
    setup.SetProgram(name);
    setup.Record().unit = unit;
    setup.Record().clamp_type = clamp;
    setup.Save(CSetupData::kFromRecord);
  }
  Bytes Program(const std::string& name) const { return programs_.Read(name); }

  // Collects the messages shown and hands out the answers queued with Answer, so no test waits for
  // a user.
  test::RecordingDriver driver_;
};

// The header of a .GMT file that a save from defaults creates, by hand.
Bytes DefaultGmtHeader(std::string_view date, std::string_view unit_tag) {
  // Bytes not set here stay NUL, including sizes, clamps, counts and text fields. The 252 bytes
  // end where the machine parameter block starts.
  Bytes header(252, '\0');
  PutText(header, gmt::kDate, date);
  PutText(header, gmt::kUnitTag, unit_tag);
  PutText(header, gmt::kMultiPart, "0");
  PutText(header, gmt::kMachine, "VOLK357");
  PutText(header, gmt::kBlockDelete, "N");
  return header;
}

TEST_F(SetupFilesTest, NewProgramGetsRecordOf284BytesAndGmtFileOf696) {
  SaveNew("O1234");
  // The saved record equals the plain default, so the name field stays NUL: SetProgram alone does
  // not fill it, unlike a load from a .GMT file.
  EXPECT_EQ(Program("O1234.SET"), DefaultSetRecord());
  const Bytes gmt_file = Program("O1234.GMT");
  ASSERT_EQ(gmt_file.size(), 696u);
  // Only the header is compared here. The other 444 bytes, 252 + 444 = 696, are the machine
  // parameter block, which has its own tests below.
  EXPECT_EQ(At(gmt_file, 0, 252), DefaultGmtHeader(" 3/ 7/1997", "ENGL"));
  EXPECT_EQ(ProgramFiles(), (std::vector<std::string>{"O1234.GMT", "O1234.SET"}));
}

// The cases cover two digits in both parts, one digit in both, and a mix. A one-digit number gets
// a leading space, so 10/5 gives "10/ 5/2004" and the stamp is ten bytes wide in each case.
TEST_F(SetupFilesTest, DateStampIsMonthAndDaySpacePaddedWithFourDigitYear) {
  const struct {
    platform::LocalDate date;
    const char* stamp;
  } cases[] = {{{1997, 12, 31}, "12/31/1997"}, {{1997, 3, 7}, " 3/ 7/1997"}, {{2004, 10, 5}, "10/ 5/2004"}};
  for (const auto& c : cases) {
    platform::InstallFixedDate(c.date);
    SaveNew("O1");
    EXPECT_EQ(At(Program("O1.GMT"), gmt::kDate, 10), c.stamp);
    // Without the removal the next pass would refresh an existing file instead of creating one,
    // and only the first case would test the stamp of a new file.
    std::filesystem::remove(programs_.path() + "O1.GMT");
  }
}

TEST_F(SetupFilesTest, BuiltInMachineParametersFollowTheUnit) {
  // 'Q' is neither of the two known units and expects the same tag and numbers as 'I', which pins
  // down the fallback for an unexpected unit letter.
  const struct {
    char unit;
    const char* tag;
    std::int32_t at_244, at_268, at_372, at_380, at_384;
  } cases[] = {{'I', "ENGL", 8110, -29528, -29528, 120, 90},
               {'M', "METR", 206000, -750000, -75000, 3000, 2200},
               {'Q', "ENGL", 8110, -29528, -29528, 120, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    SaveNew("O1", c.unit, 'H');
    const Bytes gmt_file = Program("O1.GMT");
    ASSERT_EQ(gmt_file.size(), 696u);
    EXPECT_EQ(At(gmt_file, gmt::kUnitTag, 4), c.tag);
    const Bytes block = At(gmt_file, gmt::kBlock, 444);
    // The tag sits at bytes 16 to 19 of the block, between 16 and 6 spaces: 16 + 4 + 6 = 26.
    EXPECT_EQ(At(block, 0, 26), Bytes(16, ' ') + c.tag + Bytes(6, ' '));
    EXPECT_EQ(At(block, 26, 190), Bytes(190, '\0'));
    // The length 12 is needed because the literal holds NULs, and without it the string would end
    // after "HR5MT". The sum is 12 + 8 + 3 + 1 = 24 bytes.
    EXPECT_EQ(At(block, 216, 24), Bytes("HR5MT\0\0\0\0EIA", 12) + Bytes(8, ' ') + "NNL" + '\0');
    EXPECT_EQ(Int32At(block, 244), c.at_244);
    EXPECT_EQ(Int32At(block, 248), c.at_244);
    EXPECT_EQ(Int32At(block, 252), 0);
    EXPECT_EQ(Int32At(block, 268), c.at_268);
    EXPECT_EQ(Int32At(block, 372), c.at_372);
    EXPECT_EQ(Int32At(block, 380), c.at_380);
    EXPECT_EQ(Int32At(block, 384), c.at_384);
    EXPECT_EQ(Int16At(block, 388), 3000);
    EXPECT_EQ(At(block, 390, 18), Bytes(18, '\0'));
    // This range closes the block, 408 + 36 = 444, and its last two bytes are NUL, not spaces.
    EXPECT_EQ(At(block, 408, 36), Bytes(34, ' ') + Bytes(2, '\0'));
    // An existing .GMT file keeps its parameter block, so it must go before the next unit can show
    // its own numbers.
    std::filesystem::remove(programs_.path() + "O1.GMT");
    std::filesystem::remove(programs_.path() + "O1.SET");
  }
}

// Gives bytes from 1 to 251 and never NUL, so a zeroed or defaulted byte stands out. Byte 0 is 1,
// byte 1 is 8, and byte 36 is 252 % 251 + 1 = 2. A value depends only on its position, so a short
// pattern is the beginning of a longer one.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251 + 1);
  return bytes;
}

TEST_F(SetupFilesTest, MachineParameterFileGivesTheBlockWhateverTheUnit) {
  // The first size fits the block exactly. The second is longer, and its bytes after the first 444
  // must neither reach the output nor make the .GMT file grow.
  for (const std::size_t file_size : {444u, 600u}) {
    WriteMachineParameterFile(Pattern(file_size));
    // Metric is chosen so that a unit tag or metric numbers written over the file's bytes would
    // break the comparison.
    SaveNew("O1", 'M', 'H');
    const Bytes gmt_file = Program("O1.GMT");
    ASSERT_EQ(gmt_file.size(), 696u) << file_size;
    EXPECT_EQ(At(gmt_file, gmt::kBlock, 444), Pattern(444)) << file_size;
    std::filesystem::remove(programs_.path() + "O1.GMT");
  }
}

TEST_F(SetupFilesTest, ShortMachineParameterFileReplacesOnlyTheBytesItHas) {
  // This save must come before the parameter file is written, because its block is the built-in
  // one that the second half of the check relies on. The later save uses another name, since
  // O1.GMT would keep the block it has.
  SaveNew("O1");
  WriteMachineParameterFile(Pattern(100));
  SaveNew("O2");
  const Bytes built = At(Program("O1.GMT"), gmt::kBlock, 444);
  const Bytes block = At(Program("O2.GMT"), gmt::kBlock, 444);
  EXPECT_EQ(At(block, 0, 100), Pattern(100));
  // From byte 100 on, 444 - 100 = 344 bytes must still be the built-in ones, so a short file is
  // laid over the defaults and does not replace them whole.
  EXPECT_EQ(At(block, 100, 344), At(built, 100, 344));
}

// A .GMT file with every byte set, so that a byte written shows.
Bytes ExistingGmtFile(std::int16_t entry_count) {
  Bytes file = Pattern(696);
  // The count overwrites two pattern bytes, so that it agrees with the entries appended below.
  Put16(file, gmt::kEntryCount, entry_count);
  for (std::int16_t i = 0; i < entry_count; ++i) {
    file += GmtEntry(static_cast<std::int16_t>(i + 1), "XYZZ", 9000, 9000, 9000, 9000, 9000);
  }
  return file;
}

TEST_F(SetupFilesTest, SaveRefreshesOnlyTheHeaderFieldsOfAnExistingGmtFile) {
  const Bytes before = ExistingGmtFile(2);
  programs_.Write("O1.GMT", before);
  // Nothing is loaded here, so record fields left unset hold defaults. That is why size y,
  // thickness and the second count are expected to become 0 in the file.
  CSetupData setup(files_, config_);
  setup.SetProgram("O1");
  SetupRecord& record = setup.Record();
  record.unit = 'M';
  record.size_x = 48000;
  record.clamp_positions = {1, 2, 3, -4};
  // The texts are longer than their .GMT fields on purpose: 60 characters are cut to 40, the
  // programmer's name to 10 and the material to 20.
  record.comments.Set(std::string(60, 'c'));
  record.programmer_name.Set("PROGRAMMERNAME");
  record.material_type.Set("STAINLESS STEEL 304 BRUSHED");
  record.part_name.Set("BRACKET");
  record.block_delete = '1';
  record.multi_part = '7';
  // The value needs more than 16 bits. The .GMT field takes the low half, 0x2345, while the .SET
  // record keeps all of 0x12345.
  record.entry_count = 0x12345;
  record.parts_per_sheet = -2;
  setup.Save(CSetupData::kFromRecord);

  // Starting from the old bytes means that a write outside the fields patched below makes the
  // final comparison fail.
  Bytes expected = before;
  Put32(expected, gmt::kSizeX, 48000);
  Put32(expected, gmt::kSizeY, 0);
  Put32(expected, gmt::kThickness, 0);
  for (std::size_t i = 0; i < 4; ++i) Put32(expected, gmt::kClamp1 + 4 * i, record.clamp_positions[i]);
  PutText(expected, gmt::kDate, " 3/ 7/1997");
  PutText(expected, gmt::kComment, std::string(40, 'c'));
  // One write covers two neighbouring fields: the four-byte unit tag at 118 and the multi-part
  // character at 122.
  PutText(expected, gmt::kUnitTag, "METR7");
  Put16(expected, gmt::kEntryCount, 0x2345);
  Put16(expected, gmt::kSecondCount, 0);
  PutText(expected, gmt::kProgrammer, "PROGRAMMER");
  PutText(expected, gmt::kMaterialType, "STAINLESS STEEL 304 ");
  // The part name is padded with NULs to the full 32 bytes, so a short name also clears what an
  // older, longer one left behind.
  PutText(expected, gmt::kPart, Padded("BRACKET", 32));
  // The two formats code block delete differently: '1' in the record is "Y" in the .GMT header,
  // and the default record gives "N".
  PutText(expected, gmt::kBlockDelete, "Y");
  Put16(expected, gmt::kPartsPerSheet, -2);
  // The machine parameter block and the entries stay as they were.
  EXPECT_EQ(Program("O1.GMT"), expected);
  EXPECT_EQ(Int32At(Program("O1.SET"), set::kEntryCount), 0x12345);
}

TEST_F(SetupFilesTest, ExistingSetFileKeepsItsEntriesAndCount) {
  Bytes record = DefaultSetRecord();
  Put32(record, set::kEntryCount, 6);
  Bytes entries;
  for (std::int16_t i = 1; i <= 6; ++i) entries += SetEntry(i, "ABCD", i, 1.5, -2.25, 0, 1e6);
  programs_.Write("O1.SET", record + entries);

  CSetupData setup(files_, config_);
  // Only the .SET file exists at this point, so the load has no choice to make and no answer is
  // queued.
  ASSERT_TRUE(setup.LoadForEdit("O1"));
  setup.Record().required_sheets = 77;
  setup.Save(CSetupData::kFromRecord);

  const Bytes saved = Program("O1.SET");
  ASSERT_EQ(saved.size(), 284u + 6 * 48);
  EXPECT_EQ(Int32At(saved, set::kRequiredSheets), 77);
  EXPECT_EQ(Int32At(saved, set::kEntryCount), 6);
  // The entries must come back byte for byte, although only the record was edited.
  EXPECT_EQ(saved.substr(284), entries);
  // The new .GMT file takes the entries in thousandths.
  const Bytes gmt_file = Program("O1.GMT");
  ASSERT_EQ(gmt_file.size(), 696u + 6 * 68);
  EXPECT_EQ(Int16At(gmt_file, gmt::kEntryCount), 6);
  // Entry 6 starts at 696 + 5 * 68 = 1036. Its values 6, 1.5, -2.25, 0 and 1e6 become 6000, 1500,
  // -2250, 0 and 1000000000, the last still within 32 bits.
  EXPECT_EQ(At(gmt_file, gmt::kEntries + 5 * 68, 68), GmtEntry(6, "ABCD", 6000, 1500, -2250, 0, 1000000000));
}

TEST_F(SetupFilesTest, SavingOverARecordKeepsTheBytesItDoesNotUse) {
  Bytes record = DefaultSetRecord();
  // These five bytes lie between the fields of the record. A nonzero mark shows whether a save
  // patches the record in place or clears the gaps.
  for (std::size_t offset : {10u, 11u, 193u, 274u, 275u}) record[offset] = '\x5A';
  programs_.Write("O1.SET", record);

  CSetupData setup(files_, config_);
  ASSERT_TRUE(setup.LoadForEdit("O1"));
  setup.Record().required_sheets = 77;
  setup.Save(CSetupData::kFromRecord);

  const Bytes saved = Program("O1.SET");
  ASSERT_EQ(saved.size(), 284u);
  for (std::size_t offset : {10u, 11u, 193u, 274u, 275u}) EXPECT_EQ(saved[offset], '\x5A') << offset;
  EXPECT_EQ(Int32At(saved, set::kRequiredSheets), 77);
}

TEST_F(SetupFilesTest, NewSetFileTakesItsEntriesFromTheGmtFile) {
  Bytes header = Pattern(696);
  Put16(header, gmt::kEntryCount, 3);
  // Two entries where three are counted: the copy stops at the end.
  programs_.Write("O1.GMT", header + GmtEntry(1, "AB", 1000, -1, 2500, 0, 7) +
                                GmtEntry(2, "CD", 5, 0, 0, 0, 0));
  CSetupData setup(files_, config_);
  ASSERT_TRUE(setup.LoadForEdit("O1"));
  // The count is taken from the header as it stands, even though the file holds fewer entries.
  EXPECT_EQ(setup.Record().entry_count, 3);
  setup.Save(CSetupData::kFromRecord);
  const Bytes saved = Program("O1.SET");
  ASSERT_EQ(saved.size(), 284u + 2 * 48);
  // Thousandths become values by × 0.001.
  EXPECT_EQ(saved.substr(284, 48), SetEntry(1, "AB", 1000 * 0.001, -0.001, 2500 * 0.001, 0, 7 * 0.001));
  // The products are written out because the doubles are compared bit by bit, and a decimal
  // literal could differ from the product in its last bit.
  EXPECT_EQ(saved.substr(332, 48), SetEntry(2, "CD", 5 * 0.001, 0, 0, 0, 0));
}

TEST_F(SetupFilesTest, RecordFromGmtHeaderCarriesOnlyTheHeaderFields) {
  Bytes header(696, '\0');
  Put32(header, gmt::kSizeX, 1);
  Put32(header, gmt::kSizeY, 2);
  Put32(header, gmt::kThickness, 3);
  for (std::size_t i = 0; i < 4; ++i) Put32(header, gmt::kClamp1 + 4 * i, static_cast<std::int32_t>(10 + i));
  PutText(header, gmt::kComment, std::string(40, 'k'));
  // Only the first letter of the tag matters for the unit: "MXYZ" still gives 'M'. The '7' after
  // it falls on the multi-part byte.
  PutText(header, gmt::kUnitTag, "MXYZ7");
  Put16(header, gmt::kEntryCount, 0);
  Put16(header, gmt::kSecondCount, -3);
  PutText(header, gmt::kProgrammer, "0123456789");
  PutText(header, gmt::kMaterialType, std::string(20, 'm'));
  PutText(header, gmt::kPart, std::string(32, 'p'));
  PutText(header, gmt::kBlockDelete, "Y");
  Put16(header, gmt::kPartsPerSheet, -5);
  programs_.Write("O1234.GMT", header);

  CSetupData setup(files_, config_);
  ASSERT_TRUE(setup.LoadForEdit("O1234"));
  setup.Save(CSetupData::kFromRecord);
  Bytes expected = DefaultSetRecord();
  // The header's bytes before offset 40 are NUL here, so the name comes from the program name
  // given to the load.
  PutText(expected, set::kName, "O1234");
  Put32(expected, set::kPartsPerSheet, -5);
  Put32(expected, set::kClamp1, 10);
  Put32(expected, set::kClamp1 + 4, 11);
  Put32(expected, set::kClamp1 + 8, 12);
  Put32(expected, set::kClamp1 + 12, 13);
  Put32(expected, set::kSizeX, 1);
  Put32(expected, set::kSizeY, 2);
  Put32(expected, set::kThickness, 3);
  // The .GMT field holds 32 characters and the .SET field 30, so the last two are dropped.
  PutText(expected, set::kPart, std::string(30, 'p'));
  PutText(expected, set::kProgrammer, "0123456789");
  PutText(expected, set::kMaterialType, std::string(20, 'm'));
  PutText(expected, set::kMultiPart, "71");  // multi-part kept, block delete on
  PutText(expected, set::kUnit, "M");
  PutText(expected, set::kComments, std::string(40, 'k'));
  // The 16-bit -3 must arrive as a 32-bit -3, with its sign carried into the upper bytes. The same
  // goes for -5 in parts per sheet.
  Put32(expected, set::kSecondCount, -3);
  EXPECT_EQ(Program("O1234.SET"), expected);
}

TEST_F(SetupFilesTest, LoadAsksWhereTheFilesLeaveAChoice) {
  Bytes set_record = DefaultSetRecord();
  PutText(set_record, set::kCustomer, "FROM SET");
  Bytes gmt_file(696, '\0');
  PutText(gmt_file, gmt::kProgrammer, "FROM GMT");
  const std::string kUpdated = "Setup data has been updated.\nDo You Want To Overwite Data?";
  const struct {
    const char* name;
    bool gmt_newer;
    int answer;
    bool result;
    const char* customer;
    const char* programmer;
    std::vector<std::string> questions;
  } cases[] = {
      {"set not older: no question", false, 0, true, "FROM SET", "", {}},
      {"gmt newer, yes", true, ui::IDYES, true, "", "FROM GMT", {kUpdated}},
      {"gmt newer, no", true, ui::IDNO, true, "FROM SET", "", {kUpdated}},
      {"gmt newer, cancel", true, ui::IDCANCEL, false, "", "", {kUpdated}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    programs_.Write("O1.SET", set_record);
    programs_.Write("O1.GMT", gmt_file);
    // Age takes the older file first, so the first branch makes the .GMT file the newer one, which
    // is what triggers the question.
    c.gmt_newer ? Age("O1.SET", "O1.GMT") : Age("O1.GMT", "O1.SET");
    driver_.Clear();
    // An answer is queued only where a question is expected, and the comparison of texts then
    // proves that the first case asks nothing.
    if (!c.questions.empty()) driver_.Answer(c.answer);
    CSetupData setup(files_, config_);
    EXPECT_EQ(setup.LoadForEdit("O1"), c.result);
    EXPECT_EQ(driver_.Texts(), c.questions);
    for (const auto& message : driver_.Messages()) {
      EXPECT_EQ(message.type, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
    }
    for (const int question : driver_.Questions()) EXPECT_EQ(question, DNC_QUESTION_OVERWRITE_SETUP);
    // After a cancel the load returns false and the record is not checked, so nothing is promised
    // about its content.
    if (c.result) {
      EXPECT_EQ(setup.Record().customer_name.Get(), c.customer);
      EXPECT_EQ(setup.Record().programmer_name.Get(), c.programmer);
    }
    // Loading must leave both files alone, even when the user chooses the newer data. Only a save
    // writes.
    EXPECT_EQ(Program("O1.SET"), set_record);
    EXPECT_EQ(Program("O1.GMT"), gmt_file);
  }
}

TEST_F(SetupFilesTest, WithoutSetupFilesTheUserIsAskedToMakeANewOne) {
  for (const int answer : {ui::IDYES, ui::IDNO}) {
    driver_.Clear();
    driver_.Answer(answer);
    CSetupData setup(files_, config_);
    EXPECT_EQ(setup.LoadForEdit("O0042"), answer == ui::IDYES);
    EXPECT_EQ(driver_.Messages(),
              (std::vector<test::ShownMessage>{
                  {"No Setup File for Part Program: O0042.\nDo you want to make a new one?",
                   ui::MB_YESNO | ui::MB_ICONQUESTION}}));
    EXPECT_EQ(driver_.Questions(), std::vector<int>{DNC_QUESTION_MAKE_SETUP});
    // The record holds the defaults after either answer, and no file appears until something is
    // saved.
    EXPECT_EQ(SerializeSetupRecord(setup.Record()), SerializeSetupRecord(DefaultSetupRecord()));
    EXPECT_TRUE(ProgramFiles().empty());
  }
}

TEST_F(SetupFilesTest, UncreatableSetFileIsReportedAndNothingIsWritten) {
  // The program directory named here does not exist, so creating the .SET file fails.
  config_.SetupConfig("", programs_.path() + "missing/", "NCP", 1, 0, 0, 0);
  CSetupData setup(files_, config_);
  setup.SetProgram("O1");
  setup.Save(CSetupData::kFromRecord);
  EXPECT_EQ(driver_.Texts(), std::vector<std::string>{"Can not Open File"});
  // The listing is of the parent directory, so it would also show "missing" if the save had
  // created it.
  EXPECT_TRUE(ProgramFiles().empty());
}

TEST_F(SetupFilesTest, LongPathsAreHeldWhole) {
  // The name alone has 150 characters before the directory and extension are added. Only the paths
  // are built, no file is opened.
  const std::string name(150, 'P');
  CSetupData setup(files_, config_);
  setup.SetProgram(name);
  EXPECT_EQ(setup.SetPath(), programs_.path() + name + ".SET");
  EXPECT_EQ(setup.GmtPath(), programs_.path() + name + ".GMT");
}

// Every cut of a good file loads: the bytes it has replace the defaults, the
// rest stay, and nothing is read beyond its end.
TEST_F(SetupFilesTest, CutSetFileLoadsTheBytesItHas) {
  Bytes record = DefaultSetRecord();
  for (std::size_t i = 0; i < 284; ++i) {
    // The gap bytes keep their defaults, so the comparison does not depend on whether a loaded
    // record carries them. The other bytes become letters, which differ from NUL.
    if (i != 10 && i != 11 && i != 193 && i != 274 && i != 275) record[i] = static_cast<char>('A' + i % 26);
  }
  const Bytes file = record + SetEntry(1, "ABCD", 1, 2, 3, 4, 5);
  // The lengths run from 0 to 284 + 48 = 332, so cuts fall inside fields too. With 14 bytes, for
  // example, the required sheets get two bytes from the file and two from the defaults.
  for (std::size_t length = 0; length <= file.size(); ++length) {
    programs_.Write("O1.SET", file.substr(0, length));
    CSetupData setup(files_, config_);
    ASSERT_TRUE(setup.LoadForEdit("O1"));
    const auto loaded = SerializeSetupRecord(setup.Record());
    const std::size_t read = std::min<std::size_t>(length, 284);
    const Bytes bytes(loaded.begin(), loaded.end());
    ASSERT_EQ(bytes.substr(0, read), record.substr(0, read)) << length;
    // From 284 bytes on, both remainders are empty, and cuts inside the entry must not change the
    // record.
    ASSERT_EQ(bytes.substr(read), DefaultSetRecord().substr(read)) << length;
  }
}

TEST_F(SetupFilesTest, CutGmtFileLoadsAndSavesWithoutReadingPastItsEnd) {
  Bytes file = Pattern(696);
  Put16(file, gmt::kEntryCount, 2);
  file += GmtEntry(1, "ABCD", 1, 2, 3, 4, 5) + GmtEntry(2, "EFGH", 6, 7, 8, 9, 10);
  for (std::size_t length = 0; length <= file.size(); length += 1) {
    programs_.Write("O1.GMT", file.substr(0, length));
    // The save of the previous pass left a .SET file, which would take part in the load and keep
    // its own entries. On the first pass there is nothing to remove, which is not an error.
    std::filesystem::remove(programs_.path() + "O1.SET");
    CSetupData setup(files_, config_);
    ASSERT_TRUE(setup.LoadForEdit("O1"));
    setup.Save(CSetupData::kFromRecord);
    // A partly cut entry is not counted. With 800 bytes, (800 - 696) / 68 = 1, so the .SET file
    // has 284 + 48 = 332 bytes.
    const std::size_t whole_entries = length < 696 ? 0 : (length - 696) / 68;
    // The count is stored low byte first, so a file of 125 bytes already yields 2, with the
    // missing high byte left at 0.
    const std::size_t counted = length > gmt::kEntryCount ? 2 : 0;
    ASSERT_EQ(Program("O1.SET").size(), 284 + 48 * std::min(whole_entries, counted)) << length;
    // A save never shortens the .GMT file, and it fills up a cut header to its full 252 bytes.
    ASSERT_GE(Program("O1.GMT").size(), std::max<std::size_t>(length, 252)) << length;
  }
}

}  // namespace
}  // namespace tessaly::setup_test
