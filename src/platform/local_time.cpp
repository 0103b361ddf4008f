/*
 * Serves the current date and time from the machine's clock unless a fixed value is installed. The
 * two overrides are process-wide globals without locking, so install them before other threads
 * ask.
 */
#include "platform/local_time.h"

#include <chrono>
#include <ctime>

namespace tessaly::platform {

namespace {

std::optional<LocalDate> g_fixed_date;
std::optional<LocalDateTime> g_fixed_moment;

// Counts from Sunday as 0, like tm_wday: 1 January 1997, a Wednesday, gives 3.
int WeekdayOf(const LocalDate& date) {
  const std::chrono::year_month_day ymd{std::chrono::year(date.year),
                                        std::chrono::month(static_cast<unsigned>(date.month)),
                                        std::chrono::day(static_cast<unsigned>(date.day))};
  return static_cast<int>(std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding());
}

LocalDateTime MachineNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the conversion fails, the epoch stands in; 1 January 1970 was a Thursday, hence 4.
  if (::localtime_r(&now, &local) == nullptr) return LocalDateTime{{1970, 1, 1}, 0, 0, 0, 4};
  return LocalDateTime{{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                       local.tm_hour,
                       local.tm_min,
                       local.tm_sec,
                       local.tm_wday};
}

}  // namespace

LocalDate Today() {
  // A fixed date wins over a fixed moment here, and it leaves Now() unchanged.
  if (g_fixed_date) return *g_fixed_date;
  return Now().date;
}

void InstallFixedDate(std::optional<LocalDate> date) { g_fixed_date = date; }

LocalDateTime Now() { return g_fixed_moment ? *g_fixed_moment : MachineNow(); }

void InstallFixedTime(std::optional<LocalDateTime> moment) {
  if (moment) moment->weekday = WeekdayOf(moment->date);
  g_fixed_moment = moment;
}

}  // namespace tessaly::platform
