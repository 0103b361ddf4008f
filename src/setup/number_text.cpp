/*
 * Reads numbers from the start of a text and writes them back as fixed-point, two-digit and
 * duration texts, independent of the locale. The readers share the skipping of white space and
 * stop at the first character that does not fit, so trailing text is no error. ParseDecimal yields
 * a double, while ScanDecimalDigits walks the text by hand to keep the digits exactly as written.
 */
#include "setup/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace tessaly {

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipSpaces(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

}  // namespace

std::int32_t ParseLeadingInteger(std::string_view text) {
  std::size_t i = SkipSpaces(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
  long long magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Stops growing at 2147483648, one more than the largest 32-bit value, so that -2147483648 can
    // still be formed and a long run of digits cannot overflow.
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), kMax + 1);
  }
  // Only the positive side needs the cut: "2147483648" gives 2147483647, "-2147483648" gives
  // itself.
  const long long value = negative ? -magnitude : std::min(magnitude, kMax);
  return static_cast<std::int32_t>(value);
}

double ParseDecimal(std::string_view text) {
  std::size_t i = SkipSpaces(text);
  // from_chars takes a '-' but no '+'.
  if (i < text.size() && text[i] == '+') {
    ++i;
    // Without this test from_chars would accept the rest of "+-5" and return -5.
    if (i < text.size() && text[i] == '-') return 0.0;
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0.0;
}

namespace {

// Digits from `i` on, appended to `digits`; the index after them.
std::size_t TakeDigits(std::string_view text, std::size_t i, std::string& digits) {
  for (; i < text.size() && IsDigit(text[i]); ++i) digits.push_back(text[i]);
  return i;
}

// An exponent ("e", a sign, digits) at `i`, kept far beyond any length but
// within range; 0 when there is none.
long ExponentAt(std::string_view text, std::size_t i) {
  if (i >= text.size() || (text[i] != 'e' && text[i] != 'E')) return 0;
  ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  constexpr long kFarBeyond = 100000;
  long exponent = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // The cap keeps the next multiplication near a million at most, which fits even a 32-bit long.
    exponent = std::min(exponent * 10 + (text[i] - '0'), kFarBeyond);
  }
  return negative ? -exponent : exponent;
}

}  // namespace

std::optional<DecimalDigits> ScanDecimalDigits(std::string_view text) {
  std::size_t i = SkipSpaces(text);
  DecimalDigits decimal;
  // As ParseDecimal: one sign, and "+-" is no number.
  const bool plus = i < text.size() && text[i] == '+';
  if (plus) ++i;
  if (!plus && i < text.size() && text[i] == '-') {
    decimal.negative = true;
    ++i;
  }
  i = TakeDigits(text, i, decimal.digits);
  const std::size_t whole_digits = decimal.digits.size();
  if (i < text.size() && text[i] == '.') i = TakeDigits(text, i + 1, decimal.digits);
  // A lone sign or a lone "." ends here; "5." and ".5" pass, having a digit on one side.
  if (decimal.digits.empty()) return std::nullopt;
  // Each digit after the point lowers the exponent by one: "1.25e3" gives the digits 125 and 3 - 2
  // = 1, that is 125 * 10.
  decimal.exponent = ExponentAt(text, i) - static_cast<long>(decimal.digits.size() - whole_digits);
  return decimal;
}

std::string FormatFixed(double value, int decimals) {
  // Room for the largest double in fixed notation.
  std::array<char, 400> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return {};
  return std::string(buffer.data(), result.ptr);
}

std::string FormatTwoDigits(long value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

std::string FormatDuration(long seconds) {
  // 3725 seconds: 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, giving "01:02:05".
  return FormatTwoDigits(seconds / 3600) + ':' + FormatTwoDigits(seconds / 60 % 60) + ':' +
         FormatTwoDigits(seconds % 60);
}

}  // namespace tessaly
