// Today's local date, replaceable by a fixed date so that tests know what a
// date stamp will say.
#pragma once

#include <optional>

namespace tessaly::platform {

struct LocalDate {
  int year;   // four digits, e.g. 1997
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// The local date of the machine, or the fixed date when one is installed.
LocalDate Today();
// Installs a fixed date (std::nullopt restores the machine's date).
void InstallFixedDate(std::optional<LocalDate> date);

}  // namespace tessaly::platform
