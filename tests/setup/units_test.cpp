// Lengths as whole thousandths: from decimal text, from doubles, and back
// to the text the setup formats carry.
#include "setup/units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tessaly {
namespace {

TEST(TextToThousandths, CutsTheTextAfterItsThirdDecimal) {
  const struct {
    const char* text;
    std::int32_t thousandths;
  } cases[] = {
      {"1.001", 1001},     {"1.005", 1005},      {"12.3456", 12345},   {"1.2345", 1234},
      {"-1.2345", -1234},  {"2.3", 2300},        {"9.999", 9999},      {"-0.0009", 0},
      {"  +7", 7000},      {".5", 500},          {"5.", 5000},         {"1.5e-1", 150},
      {"1e3", 1000000},    {"0.0012E3", 1200},   {"3e", 3000},         {"2.5x", 2500},
      {"", 0},             {"abc", 0},           {"+-1", 0},           {"-", 0},
      {"99999999", std::numeric_limits<std::int32_t>::max()},
      {"-99999999", std::numeric_limits<std::int32_t>::min()},
      {"1e999999999999", std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToThousandths(c.text), c.thousandths) << c.text;
}

// In doubles 1.005 * 1000 comes to 1004.9999999999999, which must still give 1005. 1.0009 gives
// about 1000.9, too far from 1001 to be noise, so it is cut to 1000.
TEST(ToThousandths, TakesTheNearestThousandthOnlyWhenTheProductLandsAHairOffIt) {
  const struct {
    double value;
    std::int32_t thousandths;
  } cases[] = {
      {1.001, 1001},    {1.005, 1005},   {12.3456, 12345}, {-1.2345, -1234}, {2.3, 2300},
      {0.1 + 0.2, 300}, {1.0009, 1000},  {-1.0009, -1000}, {0.0, 0},
      {1e12, std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(ToThousandths(c.value), c.thousandths) << c.value;
  // NaN has no integer value and C++ leaves its cast undefined, so it needs an answer of its own.
  EXPECT_EQ(ToThousandths(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ThousandthsToText, WritesThreeDecimals) {
  EXPECT_EQ(ThousandthsToText(0), "0.000");
  EXPECT_EQ(ThousandthsToText(-5), "-0.005");
  EXPECT_EQ(ThousandthsToText(1001), "1.001");
  EXPECT_EQ(ThousandthsToText(-1234), "-1.234");
  // The smallest value has no positive 32-bit counterpart, so dropping the sign by plain negation
  // would overflow.
  EXPECT_EQ(ThousandthsToText(std::numeric_limits<std::int32_t>::min()), "-2147483.648");
}

// What the editor shows and SETUP.DAT carries reads back as it was, and so
// does the double the setup entries hold.
TEST(Thousandths, EveryValueSurvivesTextAndDoubleUnchanged) {
  int text_changed = 0;
  int double_changed = 0;
  for (std::int32_t n = -2000000; n <= 2000000; ++n) {
    text_changed += TextToThousandths(ThousandthsToText(n)) != n ? 1 : 0;
    double_changed += ToThousandths(FromThousandths(n)) != n ? 1 : 0;
  }
  EXPECT_EQ(text_changed, 0);
  EXPECT_EQ(double_changed, 0);
}

}  // namespace
}  // namespace tessaly
