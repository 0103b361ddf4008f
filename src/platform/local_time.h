// Today's local date and the local time of day, replaceable by a fixed
// moment so that tests know what a date stamp will say.
#pragma once

#include <optional>

namespace tessaly::platform {

struct LocalDate {
  int year;   // four digits, e.g. 1997
  int month;  // 1 to 12
  int day;    // 1 to 31
};

struct LocalDateTime {
  LocalDate date;
  int hour;     // 0 to 23
  int minute;   // 0 to 59
  int second;   // 0 to 59 (60 in a leap second)
  int weekday;  // 0 Sunday to 6 Saturday
};

// The local date of the machine, or the fixed date when one is installed.
LocalDate Today();
// Installs a fixed date (std::nullopt restores the machine's date).
void InstallFixedDate(std::optional<LocalDate> date);

// The local date and time of the machine, or the fixed moment when one is
// installed (its date is then also what Today() gives).
LocalDateTime Now();
// Installs a fixed moment; its weekday is worked out from its date.
// std::nullopt restores the machine's clock.
void InstallFixedTime(std::optional<LocalDateTime> moment);

}  // namespace tessaly::platform
