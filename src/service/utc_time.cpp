/*
 * Converts between seconds since 1970 and ISO 8601 text using the chrono calendar. Parsing goes
 * from shape to digits to ranges: the shape check must come first, because it fixes the length
 * that the digit reads at set offsets rely on.
 */
#include "service/utc_time.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace tessaly::service {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr UtcSeconds kSecondsPerDay = 86400;

// The digits of `text` at [at, at + count) as a number; nothing when any is
// not a digit.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  const char* first = text.data() + at;
  const auto [end, error] = std::from_chars(first, first + count, value);
  // from_chars stops at the first character that is no digit, so "20x6" fails on `end`; it does
  // accept a minus, so "-123" needs the sign check. The caller sees to it that the range lies
  // inside `text`.
  if (error != std::errc() || end != first + count || *first == '-' || *first == '+') {
    return std::nullopt;
  }
  return value;
}

// A 'd' in the pattern lets any character through; Digits refuses the wrong ones later.
bool Punctuated(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] != 'd' && text[i] != pattern[i]) return false;
  }
  return true;
}

}  // namespace

std::string IsoUtc(UtcSeconds seconds) {
  // Rounds down, where plain division would round towards zero. For -1 this gives day -1 and
  // second 86399 of it, 1969-12-31T23:59:59Z.
  const UtcSeconds day_number = seconds >= 0 ? seconds / kSecondsPerDay
                                             : (seconds - kSecondsPerDay + 1) / kSecondsPerDay;
  const UtcSeconds in_day = seconds - day_number * kSecondsPerDay;
  const std::chrono::year_month_day date{sys_days{days{day_number}}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                static_cast<int>(in_day % 60));
  return text;
}

std::optional<UtcSeconds> ParseIsoUtc(std::string_view text) {
  const bool whole_day = Punctuated(text, "dddd-dd-dd");
  if (!whole_day && !Punctuated(text, "dddd-dd-ddTdd:dd:ddZ")) return std::nullopt;
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  // Catches dates of the right shape that the calendar lacks, such as 2026-02-30, before they are
  // converted to days.
  if (!date.ok()) return std::nullopt;
  const UtcSeconds midnight = sys_days{date}.time_since_epoch().count() * kSecondsPerDay;
  if (whole_day) return midnight;
  const auto hours = Digits(text, 11, 2);
  const auto minutes = Digits(text, 14, 2);
  const auto seconds = Digits(text, 17, 2);
  // Second 60 is refused, so a leap second cannot be read.
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
    return std::nullopt;
  }
  return midnight + *hours * 3600 + *minutes * 60 + *seconds;
}

UtcSeconds NowUtc() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tessaly::service
