/*
 * Converts the setup record and the two kinds of entry between their structs and the fixed byte
 * images of the .SET and .GMT files. One set of offsets serves both directions, so a Serialize
 * function and its Parse counterpart must name the same fields at the same places. Images start
 * zeroed, which leaves gaps between fields at zero. The entry heads share templates because both
 * formats agree up to the values; the To functions then convert the values between doubles and
 * whole thousandths.
 */
#include "setup/setup_record.h"

#include "setup/units.h"

namespace tessaly {

namespace {

// SetupRecord offsets.
constexpr std::size_t kProgramName = 0;
// The fields and the three unused groups cover bytes 0 to 283 without gap or overlap: the name
// ends before 10, two unused bytes follow, and this field starts at 12. Widening one field moves
// those after it and changes the file format.
constexpr std::size_t kRequiredSheets = 12;
constexpr std::size_t kTimeEstimate = 16;
constexpr std::size_t kCustomerName = 20;
constexpr std::size_t kPartName = 52;
constexpr std::size_t kProgrammerName = 84;
constexpr std::size_t kDueDate = 116;
constexpr std::size_t kNextOperation = 126;
constexpr std::size_t kRequiredParts = 128;
constexpr std::size_t kPartsPerSheet = 132;
constexpr std::size_t kClampPositions = 136;
constexpr std::size_t kSizeX = 152;
constexpr std::size_t kSizeY = 156;
constexpr std::size_t kThickness = 160;
constexpr std::size_t kMaterialType = 164;
constexpr std::size_t kMultiPart = 186;
constexpr std::size_t kBlockDelete = 187;
constexpr std::size_t kOptionalStop = 188;
constexpr std::size_t kReposition = 189;
constexpr std::size_t kOverride = 190;
constexpr std::size_t kUnit = 191;
constexpr std::size_t kClampType = 192;
constexpr std::size_t kUnusedAfterName = 10;
constexpr std::size_t kUnusedAfterClampType = 193;
constexpr std::size_t kComments = 194;
constexpr std::size_t kUnusedAfterComments = 274;
constexpr std::size_t kEntryCount = 276;
constexpr std::size_t kSecondCount = 280;

// Entry offsets, the same in both entry formats up to the values.
constexpr std::size_t kEntryNumber = 0;
constexpr std::size_t kFirstCode = 2;
constexpr std::size_t kSecondCode = 3;
constexpr std::size_t kThirdCode = 4;
// The codes end at byte 5; bytes 6 and 7 are not written and stay zero in a new image. Five
// doubles from here reach 48, the size of a .SET entry, and five 32-bit values reach 28, where the
// .GMT filler starts.
constexpr std::size_t kEntryValues = 8;
// GmtEntry filler.
constexpr std::size_t kGmtSpaces1 = 28;
constexpr std::size_t kGmtSpaces1Width = 10;
// The first run of spaces ends at byte 37. Bytes 38 to 43 before this flag stay zero, as do 66 and
// 67 after the second run.
constexpr std::size_t kGmtFlag = 44;
constexpr std::size_t kGmtSpaces2 = 45;
constexpr std::size_t kGmtSpaces2Width = 21;

// The cast keeps the bit pattern, so a character above 127 comes back unchanged through GetChar.
void PutChar(ByteSpan bytes, std::size_t offset, char value) {
  bytes[offset] = static_cast<unsigned char>(value);
}

char GetChar(ConstByteSpan bytes, std::size_t offset) { return static_cast<char>(bytes[offset]); }

// Number and codes: the first eight bytes of both entry formats.
template <typename Entry>
void PutEntryHead(ByteSpan bytes, const Entry& entry) {
  PutInt16(bytes, kEntryNumber, entry.number);
  PutChar(bytes, kFirstCode, entry.first_code);
  PutChar(bytes, kSecondCode, entry.second_code);
  PutChar(bytes, kThirdCode, entry.third_code[0]);
  PutChar(bytes, kThirdCode + 1, entry.third_code[1]);
}

template <typename Entry>
void GetEntryHead(ConstByteSpan bytes, Entry& entry) {
  entry.number = GetInt16(bytes, kEntryNumber);
  entry.first_code = GetChar(bytes, kFirstCode);
  entry.second_code = GetChar(bytes, kSecondCode);
  entry.third_code = {GetChar(bytes, kThirdCode), GetChar(bytes, kThirdCode + 1)};
}

// Copies everything but the values, whose types differ between the formats; they are zero in the
// result until the caller fills them.
template <typename To, typename From>
To CopyEntryHead(const From& from) {
  To to;
  to.number = from.number;
  to.first_code = from.first_code;
  to.second_code = from.second_code;
  to.third_code = from.third_code;
  return to;
}

}  // namespace

SetupRecordBytes SerializeSetupRecord(const SetupRecord& record) {
  SetupRecordBytes bytes{};
  PutField(bytes, kProgramName, record.program_name);
  PutInt32(bytes, kRequiredSheets, record.required_sheets);
  PutInt32(bytes, kTimeEstimate, record.time_estimate);
  PutField(bytes, kCustomerName, record.customer_name);
  PutField(bytes, kPartName, record.part_name);
  PutField(bytes, kProgrammerName, record.programmer_name);
  PutField(bytes, kDueDate, record.due_date);
  PutField(bytes, kNextOperation, record.next_operation);
  PutInt32(bytes, kRequiredParts, record.required_parts);
  PutInt32(bytes, kPartsPerSheet, record.parts_per_sheet);
  for (std::size_t i = 0; i < record.clamp_positions.size(); ++i) {
    PutInt32(bytes, kClampPositions + 4 * i, record.clamp_positions[i]);
  }
  PutInt32(bytes, kSizeX, record.size_x);
  PutInt32(bytes, kSizeY, record.size_y);
  PutInt32(bytes, kThickness, record.thickness);
  PutField(bytes, kMaterialType, record.material_type);
  PutChar(bytes, kMultiPart, record.multi_part);
  PutChar(bytes, kBlockDelete, record.block_delete);
  PutChar(bytes, kOptionalStop, record.optional_stop);
  PutChar(bytes, kReposition, record.reposition);
  PutChar(bytes, kOverride, record.override_feed);
  PutChar(bytes, kUnit, record.unit);
  PutChar(bytes, kClampType, record.clamp_type);
  PutField(bytes, kComments, record.comments);
  PutInt32(bytes, kEntryCount, record.entry_count);
  PutInt32(bytes, kSecondCount, record.second_count);
  // The unused bytes are written back too, so that saving a record read from a file does not clear
  // them.
  PutField(bytes, kUnusedAfterName, record.unused_after_name);
  PutField(bytes, kUnusedAfterClampType, record.unused_after_clamp_type);
  PutField(bytes, kUnusedAfterComments, record.unused_after_comments);
  return bytes;
}

// Fields are taken as they stand, with no check of counts, codes or unit, so callers must allow
// for any value.
SetupRecord ParseSetupRecord(const SetupRecordBytes& bytes) {
  SetupRecord record;
  GetField(bytes, kProgramName, record.program_name);
  record.required_sheets = GetInt32(bytes, kRequiredSheets);
  record.time_estimate = GetInt32(bytes, kTimeEstimate);
  GetField(bytes, kCustomerName, record.customer_name);
  GetField(bytes, kPartName, record.part_name);
  GetField(bytes, kProgrammerName, record.programmer_name);
  GetField(bytes, kDueDate, record.due_date);
  GetField(bytes, kNextOperation, record.next_operation);
  record.required_parts = GetInt32(bytes, kRequiredParts);
  record.parts_per_sheet = GetInt32(bytes, kPartsPerSheet);
  for (std::size_t i = 0; i < record.clamp_positions.size(); ++i) {
    record.clamp_positions[i] = GetInt32(bytes, kClampPositions + 4 * i);
  }
  record.size_x = GetInt32(bytes, kSizeX);
  record.size_y = GetInt32(bytes, kSizeY);
  record.thickness = GetInt32(bytes, kThickness);
  GetField(bytes, kMaterialType, record.material_type);
  record.multi_part = GetChar(bytes, kMultiPart);
  record.block_delete = GetChar(bytes, kBlockDelete);
  record.optional_stop = GetChar(bytes, kOptionalStop);
  record.reposition = GetChar(bytes, kReposition);
  record.override_feed = GetChar(bytes, kOverride);
  record.unit = GetChar(bytes, kUnit);
  record.clamp_type = GetChar(bytes, kClampType);
  GetField(bytes, kComments, record.comments);
  record.entry_count = GetInt32(bytes, kEntryCount);
  record.second_count = GetInt32(bytes, kSecondCount);
  GetField(bytes, kUnusedAfterName, record.unused_after_name);
  GetField(bytes, kUnusedAfterClampType, record.unused_after_clamp_type);
  GetField(bytes, kUnusedAfterComments, record.unused_after_comments);
  return record;
}

// Numbers not set here stay zero through the member initializers, entry_count among them, so a new
// record announces no entries.
SetupRecord DefaultSetupRecord() {
  SetupRecord record;
  record.due_date.Set("00/00/00");
  record.multi_part = '0';
  record.block_delete = '0';
  record.optional_stop = '0';
  record.reposition = '1';
  record.override_feed = '1';
  record.unit = 'I';
  record.clamp_type = 'L';
  return record;
}

SetupEntryBytes SerializeSetupEntry(const SetupEntry& entry) {
  SetupEntryBytes bytes{};
  PutEntryHead(bytes, entry);
  for (std::size_t i = 0; i < entry.values.size(); ++i) {
    // The last value starts at 8 + 8 * 4 = 40 and fills the entry up to its 48 bytes.
    PutDouble(bytes, kEntryValues + 8 * i, entry.values[i]);
  }
  return bytes;
}

SetupEntry ParseSetupEntry(const SetupEntryBytes& bytes) {
  SetupEntry entry;
  GetEntryHead(bytes, entry);
  for (std::size_t i = 0; i < entry.values.size(); ++i) {
    entry.values[i] = GetDouble(bytes, kEntryValues + 8 * i);
  }
  return entry;
}

// The filler is the same for each entry. Its first run starts at 28, right where values[4] ends,
// so it overwrites no value.
GmtEntryBytes SerializeGmtEntry(const GmtEntry& entry) {
  GmtEntryBytes bytes{};
  PutEntryHead(bytes, entry);
  for (std::size_t i = 0; i < entry.values.size(); ++i) {
    PutInt32(bytes, kEntryValues + 4 * i, entry.values[i]);
  }
  Fill(bytes, kGmtSpaces1, kGmtSpaces1Width, ' ');
  PutChar(bytes, kGmtFlag, 'N');
  Fill(bytes, kGmtSpaces2, kGmtSpaces2Width, ' ');
  return bytes;
}

// The filler is neither checked nor kept; SerializeGmtEntry writes it anew.
GmtEntry ParseGmtEntry(const GmtEntryBytes& bytes) {
  GmtEntry entry;
  GetEntryHead(bytes, entry);
  for (std::size_t i = 0; i < entry.values.size(); ++i) {
    entry.values[i] = GetInt32(bytes, kEntryValues + 4 * i);
  }
  return entry;
}

// Digits past the third decimal are lost: 1.2345 becomes 1234 and comes back from ToSetupEntry as
// 1.234. Values too large for 32 bits end at the limit of the range.
GmtEntry ToGmtEntry(const SetupEntry& entry) {
  auto converted = CopyEntryHead<GmtEntry>(entry);
  for (std::size_t i = 0; i < entry.values.size(); ++i) {
    converted.values[i] = ToThousandths(entry.values[i]);
  }
  return converted;
}

// The doubles may lie a hair off the exact decimal. ToThousandths allows for that, so a .GMT value
// survives the way to a SetupEntry and back.
SetupEntry ToSetupEntry(const GmtEntry& entry) {
  auto converted = CopyEntryHead<SetupEntry>(entry);
  for (std::size_t i = 0; i < entry.values.size(); ++i) {
    converted.values[i] = FromThousandths(entry.values[i]);
  }
  return converted;
}

}  // namespace tessaly
