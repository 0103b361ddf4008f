/*
 * Formats today's date and maps status codes and slot values for display.
 */
#include "schedule/schedule_words.h"

#include <array>
#include <cstdio>

#include "platform/local_time.h"
#include "setup/number_text.h"

namespace tessaly {

namespace {

constexpr std::array<std::string_view, 11> kStatusWords = {
    "-      -", "COMPLETE", "ACTIVE  ", "SELECT  ", "NEXT    ", "IN QUE  ",
    "SUSPEND ", "SKIPPED ", "EDITING ", "DNC     ", "ERROR   ",
};

}  // namespace

std::string GetDateString() {
  const platform::LocalDate today = platform::Today();
  char text[40];
  // %02d is a minimum width, so 2000 gives 100 and is not cut to 00.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", today.month, today.day, today.year - 1900);
  return text;
}

std::string_view StatusWord(long code) {
  // Tested before the cast, which would turn a negative code into a huge index.
  if (code < 0 || code >= static_cast<long>(kStatusWords.size())) return kUnknownStatusWord;
  return kStatusWords[static_cast<std::size_t>(code)];
}

long NumberOf(std::string_view value) { return ParseLeadingInteger(value); }

}  // namespace tessaly
