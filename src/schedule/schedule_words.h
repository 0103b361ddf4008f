// The texts the job schedule dialogs show for a schedule: the date stamp,
// the status words, and the numbers in slots.
#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// Today's local date as month/day/years since 1900: 04/09/97, 01/01/100.
std::string GetDateString();

// The eight-character word of a job status code; codes outside 0 to 10
// have one word of their own.
std::string_view StatusWord(long code);
inline constexpr std::string_view kUnknownStatusWord = "UNKNOWN ";

// The decimal number at the start of a slot's value (leading spaces and a
// sign allowed, 0 when there are no digits).
long NumberOf(std::string_view value);

}  // namespace tessaly
