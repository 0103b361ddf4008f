/*
 * Checks how error numbers become messages. ErrorFromNumber turns a number into an error,
 * ErrorMessage looks up its text, and ReportError shows that text in a box and returns the box's
 * answer.
 */
#include "config/error_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/recording_driver.h"

namespace tessaly {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ReportError, ShowsTheCodesMessageInAPlainBox) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "Bad App State"},
      {13, " "},
      {14, " "},
      {15, "Link Fail - CNC Fails to Respond"},
      {29, " "},
      {30, "Can not Open File"},
      {40, "Link Fail - CNC Fails to Respond"},
      {41, "Link Fail - CNC Fails to Respond for ENQ"},
      {45, "Link Fail - Receive Queue is Overflow"},
  };
  for (const auto& c : cases) {
    // A new driver for each code keeps the boxes of earlier codes out of the list.
    test::RecordingDriver driver;
    EXPECT_EQ(ReportError(ErrorFromNumber(c.code)), ui::IDOK) << c.code;
    EXPECT_THAT(driver.Messages(), ElementsAre(test::ShownMessage{c.text, 0})) << c.code;
  }
}

TEST(ReportError, ShowsNothingForCodesOutsideTheTable) {
  // These lie just below the table, just past its last code, 45, and far beyond it; the result 0
  // tells that no box was shown.
  for (const int code : {-1, 46, 1000}) {
    test::RecordingDriver driver;
    EXPECT_EQ(ReportError(ErrorFromNumber(code)), 0) << code;
    EXPECT_THAT(driver.Messages(), IsEmpty()) << code;
    EXPECT_TRUE(ErrorMessage(ErrorFromNumber(code)).empty()) << code;
  }
}

TEST(ErrorMessage, EveryCodeInTheTableHasAText) {
  for (int code = 0; code < kErrorCount; ++code) {
    // A single blank counts as a text, as codes 13, 14 and 29 have.
    EXPECT_FALSE(ErrorMessage(ErrorFromNumber(code)).empty()) << code;
  }
}

}  // namespace
}  // namespace tessaly
