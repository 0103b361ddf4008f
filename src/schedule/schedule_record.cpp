/*
 * Turns a job number or field into an offset, then reads or writes the text there in the byte
 * image. Job copies a block out by value, so an edited block changes the record only once SetJob
 * copies it back.
 */
#include "schedule/schedule_record.h"

#include <algorithm>

namespace tessaly {

namespace {

constexpr std::size_t kFirstJobOffset = 12;

// Numbers start at 1. Job 1 begins at 12, right after the SN slot; job 18 begins at 12 + 62 * 17 =
// 1066 and ends at 1128, where ST starts.
std::size_t JobOffset(int number) {
  return kFirstJobOffset + kJobBlockSize * static_cast<std::size_t>(number - 1);
}

constexpr std::array<std::string_view, 9> kJobDefaults = {
    "", "PNO0000", "JP0", "SR0", "SD0", "SF0", "TE0", "TA0", "JS0",
};

}  // namespace

// The enumerator is the index, so JobField and kJobSlots must keep the same order.
const Slot& JobSlot(JobField field) { return kJobSlots[static_cast<std::size_t>(field)]; }

std::string SlotValue(const std::string& slot_text) {
  return slot_text.size() > 2 ? slot_text.substr(2) : std::string();
}

std::string JobBlock::Get(JobField field) const {
  const Slot& slot = JobSlot(field);
  return GetText(bytes, slot.offset, slot.width);
}

void JobBlock::Set(JobField field, std::string_view text) {
  const Slot& slot = JobSlot(field);
  PutText(bytes, slot.offset, slot.width, text);
}

JobBlock DefaultJobBlock(int number) {
  JobBlock job;
  job.Set(JobField::kNumber, "JN" + std::to_string(number));
  // Starts at 1 because JN depends on the number.
  for (std::size_t i = 1; i < kJobDefaults.size(); ++i) {
    job.Set(static_cast<JobField>(i), kJobDefaults[i]);
  }
  return job;
}

std::string ScheduleRecord::Get(const Slot& slot) const {
  return GetText(bytes, slot.offset, slot.width);
}

void ScheduleRecord::Set(const Slot& slot, std::string_view text) {
  PutText(bytes, slot.offset, slot.width, text);
}

JobBlock ScheduleRecord::Job(int number) const {
  JobBlock job;
  std::copy_n(bytes.begin() + static_cast<long>(JobOffset(number)), kJobBlockSize,
              job.bytes.begin());
  return job;
}

void ScheduleRecord::SetJob(int number, const JobBlock& job) {
  std::copy(job.bytes.begin(), job.bytes.end(),
            bytes.begin() + static_cast<long>(JobOffset(number)));
}

}  // namespace tessaly
