// The setup data of one part program as the binary setup files hold it: the
// 284-byte setup record and its 48-byte entries (.SET file), the 252-byte
// header and the 68-byte entries of the .GMT file. Each record is written
// and read field by field at its offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "setup/byte_layout.h"

namespace tessaly {

inline constexpr std::size_t kSetupRecordSize = 284;
inline constexpr std::size_t kSetupEntrySize = 48;
inline constexpr std::size_t kGmtHeaderSize = 252;
inline constexpr std::size_t kGmtEntrySize = 68;
// Where the entries start in each file.
inline constexpr long kSetEntriesOffset = 284;
inline constexpr long kGmtEntriesOffset = 696;

struct SetupRecord {
  FixedText<10> program_name;
  std::int32_t required_sheets = 0;
  std::int32_t time_estimate = 0;  // seconds
  FixedText<32> customer_name;
  FixedText<32> part_name;
  FixedText<32> programmer_name;
  FixedText<10> due_date;
  FixedText<2> next_operation;
  std::int32_t required_parts = 0;
  std::int32_t parts_per_sheet = 0;
  // Lengths in thousandths of the measurement unit.
  std::array<std::int32_t, 4> clamp_positions{};
  std::int32_t size_x = 0;
  std::int32_t size_y = 0;
  std::int32_t thickness = 0;
  FixedText<22> material_type;
  char multi_part = 0;  // '0' None, '1' First, '2' Others, '3' All, '4' Fourth
  char block_delete = 0;
  char optional_stop = 0;
  char reposition = 0;
  char override_feed = 0;
  char unit = 0;        // 'I' inch, 'M' metric
  char clamp_type = 0;  // 'L' light, 'H' heavy
  FixedText<80> comments;
  std::int32_t entry_count = 0;
  std::int32_t second_count = 0;  // carried, not interpreted
  // Bytes the record does not use, kept as a file had them (zero in a new one).
  FixedText<2> unused_after_name;
  FixedText<1> unused_after_clamp_type;
  FixedText<2> unused_after_comments;

  bool operator==(const SetupRecord&) const = default;
};

using SetupRecordBytes = std::array<unsigned char, kSetupRecordSize>;
SetupRecordBytes SerializeSetupRecord(const SetupRecord& record);
SetupRecord ParseSetupRecord(const SetupRecordBytes& bytes);

// The record as a new program starts it.
SetupRecord DefaultSetupRecord();

struct SetupEntry {
  std::int16_t number = 0;
  char first_code = 0;
  char second_code = 0;
  std::array<char, 2> third_code{};
  std::array<double, 5> values{};
};

struct GmtEntry {
  std::int16_t number = 0;
  char first_code = 0;
  char second_code = 0;
  std::array<char, 2> third_code{};
  std::array<std::int32_t, 5> values{};  // thousandths
};

using SetupEntryBytes = std::array<unsigned char, kSetupEntrySize>;
using GmtEntryBytes = std::array<unsigned char, kGmtEntrySize>;
SetupEntryBytes SerializeSetupEntry(const SetupEntry& entry);
SetupEntry ParseSetupEntry(const SetupEntryBytes& bytes);
// Bytes 28 to 65 get the fixed filler the .GMT format expects.
GmtEntryBytes SerializeGmtEntry(const GmtEntry& entry);
GmtEntry ParseGmtEntry(const GmtEntryBytes& bytes);

GmtEntry ToGmtEntry(const SetupEntry& entry);
SetupEntry ToSetupEntry(const GmtEntry& entry);

// The .GMT header: the library writes only the fields below and keeps every
// other byte as it found it, so the header stays a plain byte image.
struct GmtHeader {
  static constexpr std::size_t kSizeX = 40;
  static constexpr std::size_t kSizeY = 44;
  static constexpr std::size_t kThickness = 48;
  static constexpr std::size_t kClampPositions = 52;  // four int32
  static constexpr std::size_t kDateStamp = 68;
  static constexpr std::size_t kDateStampWidth = 10;
  static constexpr std::size_t kComment = 78;
  static constexpr std::size_t kCommentWidth = 40;
  static constexpr std::size_t kUnitTag = 118;
  static constexpr std::size_t kMultiPart = 122;
  static constexpr std::size_t kEntryCount = 124;
  static constexpr std::size_t kSecondCount = 126;
  static constexpr std::size_t kProgrammerName = 128;
  static constexpr std::size_t kProgrammerNameWidth = 10;
  static constexpr std::size_t kMachineName = 138;
  static constexpr std::size_t kMachineNameWidth = 8;
  static constexpr std::size_t kMaterialType = 146;
  static constexpr std::size_t kMaterialTypeWidth = 20;
  static constexpr std::size_t kPartName = 166;
  static constexpr std::size_t kPartNameWidth = 32;
  static constexpr std::size_t kBlockDelete = 198;
  static constexpr std::size_t kPartsPerSheet = 200;

  std::array<unsigned char, kGmtHeaderSize> bytes{};
};

}  // namespace tessaly
