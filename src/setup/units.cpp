/*
 * Turns lengths into whole thousandths, from doubles or from text, and back again. Both ways in
 * hold the result to the 32-bit range. Text whose digits can be scanned is cut digit by digit,
 * without a detour through binary; doubles need a tolerance instead.
 */
#include "setup/units.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "setup/number_text.h"

namespace tessaly {

namespace {

// One more than 2147483648, the magnitude of the lowest 32-bit value, so it lies outside the range
// with either sign.
constexpr long long kMagnitudeBeyondRange = 2147483649LL;

// A product this close to a whole thousandth is that thousandth: binary
// holds most decimals a hair off, and the product keeps the error.
constexpr double kRelativeTolerance = 1e-12;

std::int32_t WithinRange(bool negative, long long magnitude) {
  const long long value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(std::clamp<long long>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t ToThousandths(double value) {
  const double scaled = value * 1000.0;
  // This test and the two range tests come before the cast below, since casting a NaN or an
  // out-of-range double to an integer is undefined.
  if (std::isnan(scaled)) return 0;
  constexpr double kAboveMax = 2147483648.0;
  constexpr double kBelowMin = -2147483649.0;
  if (scaled >= kAboveMax) return std::numeric_limits<std::int32_t>::max();
  if (scaled <= kBelowMin) return std::numeric_limits<std::int32_t>::min();
  const double nearest = std::nearbyint(scaled);
  const double tolerance = kRelativeTolerance * std::max(1.0, std::fabs(scaled));
  const double whole = std::fabs(scaled - nearest) <= tolerance ? nearest : std::trunc(scaled);
  return WithinRange(whole < 0, static_cast<long long>(std::fabs(whole)));
}

std::int32_t TextToThousandths(std::string_view text) {
  const std::optional<DecimalDigits> decimal = ScanDecimalDigits(text);
  if (!decimal) return ToThousandths(ParseDecimal(text));
  // The digits down to the third decimal place count, the rest are cut.
  const long kept = static_cast<long>(decimal->digits.size()) + decimal->exponent + 3;
  // For 1.2345 the digits 12345 with exponent -4 give kept = 5 - 4 + 3 = 4, so 1234. For 2.3 kept
  // is 2 - 1 + 3 = 4 as well, and the places past the last digit count as zeros: 2300.
  long long magnitude = 0;
  for (long k = 0; k < kept && magnitude < kMagnitudeBeyondRange; ++k) {
    const std::size_t index = static_cast<std::size_t>(k);
    const int digit = index < decimal->digits.size() ? decimal->digits[index] - '0' : 0;
    // The cap keeps a long run of digits from overflowing and ends the loop early.
    magnitude = std::min(magnitude * 10 + digit, kMagnitudeBeyondRange);
  }
  return WithinRange(decimal->negative, magnitude);
}

double FromThousandths(std::int32_t thousandths) { return thousandths * 0.001; }

std::string ThousandthsToText(std::int32_t thousandths) {
  const long long magnitude = std::llabs(static_cast<long long>(thousandths));
  std::array<char, 16> text{};
  char* end = text.data();
  // The sign is written apart because -5 / 1000 is 0 and would lose it; -5 gives -0.005.
  if (thousandths < 0) *end++ = '-';
  end = std::to_chars(end, text.data() + text.size(), magnitude / 1000).ptr;
  const auto fraction = static_cast<int>(magnitude % 1000);
  *end++ = '.';
  *end++ = static_cast<char>('0' + fraction / 100);
  *end++ = static_cast<char>('0' + fraction / 10 % 10);
  *end++ = static_cast<char>('0' + fraction % 10);
  return std::string(text.data(), end);
}

bool IsMetric(char unit) { return unit == 'M'; }

std::string_view UnitTag(char unit) { return IsMetric(unit) ? "METR" : "ENGL"; }

}  // namespace tessaly
