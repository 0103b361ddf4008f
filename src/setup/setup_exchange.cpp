/*
 * Turns setup data into the line text of SETUP.DAT and back. One table of line handlers drives
 * both directions, so the writer and the parser walk the record lines in the same order. Export
 * chooses between the program's .SET and .GMT files, fills m_record from the chosen one, writes
 * the record lines, a '%', the entry lines and a closing '%%', then reopens the text for reading.
 * Import parses the record lines into m_record first, because its entry_count bounds the loop over
 * the entry lines, and writes the result to the .SET file.
 */
#include "setup/setup_exchange.h"

#include <array>

#include "config/dnc_config.h"
#include "config/error_table.h"
#include "setup/number_text.h"
#include "setup/record_io.h"
#include "setup/setup_data.h"
#include "setup/units.h"

namespace tessaly {

namespace {

constexpr int kRecordLineCount = 28;
constexpr int kEntryFieldCount = 9;

struct ValueRules {
  int skipped;       // leading characters passed over
  bool comma_ends;   // a ',' ends the value
};

// Common loop of the two public readers. It passes over the run of rules.skipped characters, then
// stores characters until an ending one arrives. That character is consumed, so the next call
// starts right after it.
int ReadValue(platform::DosFile& file, std::string& value, std::string* key, std::size_t limit,
              ValueRules rules) {
  value.clear();
  if (key != nullptr) key->clear();
  int c = file.GetChar();
  while (c == rules.skipped) c = file.GetChar();
  // An empty line has to be caught here: the loop looks for a line feed only after storing a
  // character and would store this one.
  if (c == '\n') return c;
  for (;;) {
    if (c == '%' || c == platform::kEof || (rules.comma_ends && c == ',')) return c;
    // With a limit of 100, a line of exactly 100 characters still ends at its line feed; a 101st
    // character is returned instead of stored.
    if (value.size() >= limit) return c;
    if (key != nullptr && value.size() < 2) key->push_back(static_cast<char>(c));
    value.push_back(static_cast<char>(c));
    c = file.GetChar();
    if (c == '\n') return c;
  }
}

char FirstChar(const std::string& value) { return value.empty() ? '\0' : value[0]; }

// What a record line needs beyond the record.
struct LineContext {
  const std::string& program_name;
  bool short_material_type;  // name format 0: the controller takes 6 characters
};

// One line of the record part of SETUP.DAT, both ways.
struct RecordLine {
  // Plain function pointers, so that the captureless lambdas below convert to them and the whole
  // table can be constexpr.
  std::string (*write)(const SetupRecord&, const LineContext&);
  void (*read)(SetupRecord&, const std::string&);
};

template <auto Field>
constexpr RecordLine TextLine() {
  return {[](const SetupRecord& r, const LineContext&) { return (r.*Field).Get(); },
          [](SetupRecord& r, const std::string& v) { (r.*Field).Set(v); }};
}

template <auto Field>
constexpr RecordLine CountLine() {
  return {[](const SetupRecord& r, const LineContext&) { return std::to_string(r.*Field); },
          [](SetupRecord& r, const std::string& v) { r.*Field = ParseLeadingInteger(v); }};
}

template <auto Field>
constexpr RecordLine LengthLine() {
  return {[](const SetupRecord& r, const LineContext&) { return ThousandthsToText(r.*Field); },
          [](SetupRecord& r, const std::string& v) { r.*Field = TextToThousandths(v); }};
}

// A pointer to member cannot name one element of an array, so the clamp positions are chosen by
// index.
template <std::size_t Index>
constexpr RecordLine ClampLine() {
  return {[](const SetupRecord& r, const LineContext&) {
            return ThousandthsToText(r.clamp_positions[Index]);
          },
          [](SetupRecord& r, const std::string& v) {
            r.clamp_positions[Index] = TextToThousandths(v);
          }};
}

template <auto Field>
constexpr RecordLine CharLine() {
  return {[](const SetupRecord& r, const LineContext&) { return std::string(1, r.*Field); },
          [](SetupRecord& r, const std::string& v) { r.*Field = FirstChar(v); }};
}

// The name written is the one given to the export, not the one in the record. Reading keeps at
// most its first eight characters.
constexpr RecordLine kProgramNameLine{
    [](const SetupRecord&, const LineContext& c) { return c.program_name; },
    [](SetupRecord& r, const std::string& v) { r.program_name.Set(v.substr(0, 8)); }};

constexpr RecordLine kTimeLine{
    [](const SetupRecord& r, const LineContext&) { return FormatDuration(r.time_estimate); },
    [](SetupRecord& r, const std::string& v) { r.time_estimate = ParseTimeEstimate(v); }};

constexpr RecordLine kMaterialTypeLine{
    [](const SetupRecord& r, const LineContext& c) {
      // Only the written text is cut: under name format 0 a type STAINLESS goes out as STAINL,
      // while the record keeps it whole.
      const std::string type = r.material_type.Get();
      return c.short_material_type ? type.substr(0, 6) : type;
    },
    TextLine<&SetupRecord::material_type>().read};

// The controller knows only the settings '0' to '4'.
constexpr RecordLine kMultiPartLine{
    [](const SetupRecord& r, const LineContext&) {
      // A new record holds a zero byte here, which lies outside the range and goes out as '0'.
      const bool known = r.multi_part >= '0' && r.multi_part <= '4';
      return std::string(1, known ? r.multi_part : '0');
    },
    CharLine<&SetupRecord::multi_part>().read};

// The order of the rows is the file format. kRecordLineCount must match their number: a larger
// count would leave null function pointers at the end, which the loops over the table would call.
constexpr std::array<RecordLine, kRecordLineCount> kRecordLines = {
    kProgramNameLine,
    CountLine<&SetupRecord::required_sheets>(),
    kTimeLine,
    TextLine<&SetupRecord::customer_name>(),
    TextLine<&SetupRecord::part_name>(),
    TextLine<&SetupRecord::programmer_name>(),
    TextLine<&SetupRecord::due_date>(),
    TextLine<&SetupRecord::next_operation>(),
    CountLine<&SetupRecord::required_parts>(),
    CountLine<&SetupRecord::parts_per_sheet>(),
    ClampLine<0>(),
    ClampLine<1>(),
    ClampLine<2>(),
    ClampLine<3>(),
    LengthLine<&SetupRecord::size_x>(),
    LengthLine<&SetupRecord::size_y>(),
    LengthLine<&SetupRecord::thickness>(),
    kMaterialTypeLine,
    kMultiPartLine,
    CharLine<&SetupRecord::block_delete>(),
    CharLine<&SetupRecord::optional_stop>(),
    CharLine<&SetupRecord::reposition>(),
    CharLine<&SetupRecord::override_feed>(),
    CharLine<&SetupRecord::unit>(),
    CharLine<&SetupRecord::clamp_type>(),
    TextLine<&SetupRecord::comments>(),
    CountLine<&SetupRecord::entry_count>(),
    CountLine<&SetupRecord::second_count>(),
};

// 1,A,B,CD,1.000,2.000,3.00,4.00,5.000
std::string EntryLine(const SetupEntry& entry) {
  std::string line = std::to_string(entry.number);
  line += ',';
  line += entry.first_code;
  line += ',';
  line += entry.second_code;
  line += ',';
  // The code may have fewer than two characters; a zero byte marks its end.
  for (const char c : entry.third_code) {
    if (c == '\0') break;
    line += c;
  }
  constexpr std::array<int, 5> kDecimals = {3, 3, 2, 2, 3};
  for (std::size_t i = 0; i < entry.values.size(); ++i) {
    line += ',';
    line += FormatFixed(entry.values[i], kDecimals[i]);
  }
  line += '\n';
  return line;
}

// Fields 0 to 3 are the number and the codes, fields 4 to 8 go to values[0] to values[4]. The
// index stays in range only while kEntryFieldCount is 9.
void StoreEntryField(SetupEntry& entry, int field, const std::string& value) {
  switch (field) {
    case 0:
      entry.number = static_cast<std::int16_t>(ParseLeadingInteger(value));
      break;
    case 1:
      entry.first_code = FirstChar(value);
      break;
    case 2:
      entry.second_code = FirstChar(value);
      break;
    case 3:
      entry.third_code = {FirstChar(value), value.size() > 1 ? value[1] : '\0'};
      break;
    default:
      entry.values[static_cast<std::size_t>(field - 4)] = ParseDecimal(value);
      break;
  }
}

}  // namespace

int ReadToken(platform::DosFile& file, std::string& value, std::string& key, std::size_t limit) {
  return ReadValue(file, value, &key, limit, ValueRules{' ', false});
}

int ReadEntryField(platform::DosFile& file, std::string& value, std::size_t limit) {
  // As leading '%' characters are skipped, a '%' is returned only after at least one stored
  // character. The closing '%%' therefore leads on to the end of the file.
  return ReadValue(file, value, nullptr, limit, ValueRules{'%', true});
}

// "1:30:15" gives 1 × 3600 + 30 × 60 + 15 = 5415. Characters after the third of a part are
// dropped.
std::int32_t ParseTimeEstimate(std::string_view text) {
  std::array<std::string, 3> parts;
  std::size_t part = 0;
  for (const char c : text) {
    if (c == ':') {
      // A third ':' ends the scan, before `part` could index past the array.
      if (++part == parts.size()) break;
    } else if (parts[part].size() < 3) {
      parts[part] += c;
    }
  }
  return ParseLeadingInteger(parts[0]) * 3600 + ParseLeadingInteger(parts[1]) * 60 +
         ParseLeadingInteger(parts[2]);
}

std::unique_ptr<platform::DosFile> CSetupData::ExportSetupDat(const std::string& program_name) {
  SetProgram(program_name);
  m_pGmtFile = m_files.Open(m_strGmtPath, "rb");
  m_pSetFile = m_files.Open(m_strSetPath, "rb");
  // Leaving here, before SETUP.DAT is opened for writing, keeps an existing one untouched when the
  // program has no setup data.
  if (!m_pGmtFile && !m_pSetFile) return nullptr;
  // When both files exist, the .SET file is used unless the .GMT file is newer.
  const bool from_set_file = m_pSetFile && (!m_pGmtFile || IsNotOlder(*m_pSetFile, *m_pGmtFile));
  m_pSetupDat = m_files.Open(SetupDatPath(m_strWorkDir), "wa");
  if (!m_pSetupDat) {
    CloseFiles();
    return nullptr;
  }
  Reset();
  if (from_set_file) {
    ReadRecord();
    WriteRecordText(program_name);
    // Reads on from the current position, so ReadRecord must leave the file at its first entry.
    WriteSetEntryLines();
  } else {
    RecordFromGmtHeader(program_name);
    WriteRecordText(program_name);
    // The entries start at offset 696, not right behind the 252-byte header.
    m_pGmtFile->Seek(kGmtEntriesOffset);
    WriteGmtEntryLines();
  }
  m_pSetupDat->Write("%%");
  // Setup data cut short by a failing file must not reach the controller.
  const bool source_failed = (from_set_file ? m_pSetFile : m_pGmtFile)->HasError();
  // Close belongs to the check, since buffered text may fail to reach the disk only then. The file
  // must also be closed before it is reopened below.
  const bool written = !m_pSetupDat->HasError() && m_pSetupDat->Close();
  CloseFiles();
  if (source_failed) {
    ReportError(Error::kCanNotReadFile);
    return nullptr;
  }
  if (!written) return nullptr;
  return m_files.Open(SetupDatPath(m_strWorkDir), "ra");
}

// No line feed follows the '%', so the first entry line continues on the same line, as in
// "%1,A,B".
void CSetupData::WriteRecordText(const std::string& program_name) {
  const LineContext context{program_name, m_config.GetNameFormat() == 0};
  std::string text;
  for (const RecordLine& line : kRecordLines) {
    text += line.write(m_record, context);
    text += '\n';
  }
  text += '%';
  m_pSetupDat->Write(text);
}

// Entry lines stop at the first entry the source no longer holds whole.
void CSetupData::WriteSetEntryLines() {
  SetupEntryBytes bytes{};
  for (std::int32_t i = 0; i < m_record.entry_count && ReadWhole(*m_pSetFile, bytes); ++i) {
    m_pSetupDat->Write(EntryLine(ParseSetupEntry(bytes)));
  }
}

// The .GMT values are whole thousandths; ToSetupEntry turns them into the form of a .SET entry, so
// that EntryLine serves both sources.
void CSetupData::WriteGmtEntryLines() {
  GmtEntryBytes bytes{};
  for (std::int32_t i = 0; i < m_record.entry_count && ReadWhole(*m_pGmtFile, bytes); ++i) {
    m_pSetupDat->Write(EntryLine(ToSetupEntry(ParseGmtEntry(bytes))));
  }
}

// Does not call SetProgram as the export does, so m_strSetPath must already name the program's
// file.
bool CSetupData::ImportSetupDat() {
  m_pSetupDat = m_files.Open(SetupDatPath(m_strWorkDir), "ra");
  if (!m_pSetupDat) return false;
  // "wb" empties an existing .SET file, so it is opened only once there is a text to import.
  m_pSetFile = m_files.Open(m_strSetPath, "wb");
  if (!m_pSetFile) {
    CloseFiles();
    return false;
  }
  ParseRecord();
  WriteWhole(*m_pSetFile, SerializeSetupRecord(m_record));
  ParseEntries();
  CloseFiles();
  return true;
}

// Fields whose lines are missing keep their values; a value ended by '%'
// ends the record lines.
void CSetupData::ParseRecord() {
  std::string value;
  std::string key;
  for (const RecordLine& line : kRecordLines) {
    const int end = ReadToken(*m_pSetupDat, value, key, kSetupValueLimit);
    // Stored before the ending is tested, so that a last value closed by '%' or the end of the
    // file still counts.
    line.read(m_record, value);
    if (end == platform::kEof || end == '%') break;
  }
}

// The first field of the first entry skips the '%' that ends the record
// lines; an entry count beyond the entry lines gives one entry of zeros.
void CSetupData::ParseEntries() {
  std::string value;
  int end = 0;
  for (std::int32_t i = 0; i < m_record.entry_count && end != platform::kEof; ++i) {
    // Starts at zero for each line, so fields that a short line does not reach stay zero.
    SetupEntry entry;
    for (int field = 0; field < kEntryFieldCount; ++field) {
      end = ReadEntryField(*m_pSetupDat, value, kSetupValueLimit);
      StoreEntryField(entry, field, value);
      if (end == '\n' || end == '%' || end == platform::kEof) break;
    }
    WriteWhole(*m_pSetFile, SerializeSetupEntry(entry));
    if (end == '%') break;
  }
}

}  // namespace tessaly
