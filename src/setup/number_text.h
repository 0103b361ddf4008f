// Numbers as the setup texts carry them: read the way the C runtime's atol
// and atof read, written in the fixed-point forms of the setup formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// Leading white space, an optional sign, then digits up to the first other
// character; 0 when there are none. Kept within the 32-bit range.
std::int32_t ParseLeadingInteger(std::string_view text);
// Leading white space, then a decimal number (sign, digits, point,
// exponent) up to the first character that does not fit; 0 when the text
// does not start with one.
double ParseDecimal(std::string_view text);

// The decimal number ParseDecimal reads, kept as written: its digits (point
// left out) and the power of ten that places them, 12.3456 being 123456 and
// -4. Empty when the text does not start with digits (no number, or "inf"
// and "nan", which only a double holds).
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};
std::optional<DecimalDigits> ScanDecimalDigits(std::string_view text);

// `value` with `decimals` digits after the point ("%.3f").
std::string FormatFixed(double value, int decimals);
// `value` with at least two digits, zero-padded ("%02d").
std::string FormatTwoDigits(long value);
// Seconds as hours, minutes and seconds, each "%02ld", joined by ':' (the
// hours are not limited to two digits).
std::string FormatDuration(long seconds);

}  // namespace tessaly
