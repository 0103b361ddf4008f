// A job schedule as it goes over the line and as its .SKD file holds it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tessaly::test {

// SCHEDULE.DAT of schedule `name`, all jobs at their defaults but job 1,
// with line feeds as they go over the line.
inline std::string ScheduleText(const std::string& name, const std::string& job1_sheets = "SR0") {
  std::string text = "SN" + name + "\nST0\nED04/09/97\nCD04/09/97%";
  for (int job = 1; job <= 18; ++job) {
    text += "JN" + std::to_string(job) + "\nPNO0000\nJP0\n" + (job == 1 ? job1_sheets : "SR0") +
            "\nSD0\nSF0\nTE0\nTA0\nJS0%";
  }
  return text;
}

// The size of a .SKD file: its one record.
inline constexpr std::size_t kScheduleRecordBytes = 1166;

// The record of that schedule as its .SKD file holds it.
inline std::string Record(const std::string& name, const std::string& job1_sheets = "SR0",
                   const std::string& remaining = "ST0") {
  std::string record(kScheduleRecordBytes, '\0');
  const auto place = [&record](std::size_t at, std::string_view text) {
    record.replace(at, text.size(), text);
  };
  place(0, "SN" + name);
  for (int job = 1; job <= 18; ++job) {
    const std::size_t at = 12 + 62 * static_cast<std::size_t>(job - 1);
    place(at, "JN" + std::to_string(job));
    place(at + 6, "PNO0000");
    place(at + 14, "JP0");
    place(at + 18, job == 1 ? job1_sheets : "SR0");
    for (const auto& [offset, text] : {std::pair<std::size_t, const char*>{26, "SD0"},
                                       {34, "SF0"}, {38, "TE0"}, {48, "TA0"}, {58, "JS0"}}) {
      place(at + offset, text);
    }
  }
  place(1128, remaining);
  place(1138, "ED04/09/97");
  place(1152, "CD04/09/97");
  return record;
}

}  // namespace tessaly::test
