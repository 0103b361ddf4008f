// The job schedule record: 1166 bytes of fixed-width text slots, each a
// two-letter key and its value, NUL-padded (a text that fills its slot has
// no terminator). A header (SN), 18 job blocks of 62 bytes, then ST, ED and
// CD. The record stays a plain byte image; slots are read and written at
// their offsets, so bytes after a terminator are kept as a file had them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "setup/byte_layout.h"

namespace tessaly {

inline constexpr std::size_t kScheduleRecordSize = 1166;
inline constexpr std::size_t kJobBlockSize = 62;
inline constexpr int kJobCount = 18;

struct Slot {
  std::string_view key;
  std::size_t offset;
  std::size_t width;
};

// Header slots, at their offsets in the record.
inline constexpr Slot kNameSlot{"SN", 0, 12};
inline constexpr Slot kRemainingSheetsSlot{"ST", 1128, 10};
inline constexpr Slot kEditDateSlot{"ED", 1138, 14};
inline constexpr Slot kCurrentDateSlot{"CD", 1152, 14};
// In the order SCHEDULE.DAT carries them.
inline constexpr std::array<Slot, 4> kHeaderSlots = {kNameSlot, kRemainingSheetsSlot,
                                                     kEditDateSlot, kCurrentDateSlot};

// Slots of a job block, at their offsets in the block, in file order.
enum class JobField {
  kNumber,          // JN
  kProgram,         // PN
  kPriority,        // JP
  kSheetsRequired,  // SR
  kSheetsDone,      // SD
  kStop,            // SF
  kTimeEstimate,    // TE
  kTimeActual,      // TA
  kStatus,          // JS
};
inline constexpr std::array<Slot, 9> kJobSlots = {{
    {"JN", 0, 6},
    {"PN", 6, 8},
    {"JP", 14, 4},
    {"SR", 18, 8},
    {"SD", 26, 8},
    {"SF", 34, 4},
    {"TE", 38, 10},
    {"TA", 48, 10},
    {"JS", 58, 4},
}};
const Slot& JobSlot(JobField field);

// The text after a slot's two-letter key.
std::string SlotValue(const std::string& slot_text);

// One job block, a 62-byte image.
struct JobBlock {
  std::array<unsigned char, kJobBlockSize> bytes{};

  std::string Get(JobField field) const;
  std::string Value(JobField field) const { return SlotValue(Get(field)); }
  // The text cut to the slot's width, the rest of the slot NUL bytes.
  void Set(JobField field, std::string_view text);
  bool operator==(const JobBlock&) const = default;
};

// Job j (1 to 18) as a new schedule has it: JN + j and the default slots.
JobBlock DefaultJobBlock(int number);

struct ScheduleRecord {
  std::array<unsigned char, kScheduleRecordSize> bytes{};

  std::string Get(const Slot& slot) const;
  std::string Value(const Slot& slot) const { return SlotValue(Get(slot)); }
  void Set(const Slot& slot, std::string_view text);
  // Job j, 1 to 18.
  JobBlock Job(int number) const;
  void SetJob(int number, const JobBlock& job);
  bool operator==(const ScheduleRecord&) const = default;
};

}  // namespace tessaly
