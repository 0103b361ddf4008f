// What a reception expects of the block under way: the bytes a wait may
// sleep through, and until when the line need not be watched at all. A wait
// that may sleep through more than one byte always ends soon, since a lone
// EOT may break the block off.
#include "link/read_ahead.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

using platform::kForever;

struct Plan {
  std::size_t threshold;
  platform::Millis look_by;
  bool line_quiet;
};

void ExpectPlan(const ReadPlan& got, const Plan& want, const char* what) {
  EXPECT_EQ(got.threshold, want.threshold) << what;
  EXPECT_EQ(got.look_by, want.look_by) << what;
  EXPECT_EQ(got.line_quiet, want.line_quiet) << what;
}

// A full block on the line: STX, 512 data bytes, ETX and the check character.
constexpr int kFull = 515;

TEST(ReadAheadTest, NothingKnownBeforeTheFirstBlock) {
  ReadAhead ahead;
  ExpectPlan(ahead.For(0, 100), {1, kForever, false}, "between blocks every byte wakes");
  ahead.BlockBegan(100);
  ExpectPlan(ahead.For(1, 100), {2, 110, false}, "ETX and the check character, or a lone EOT");
}

TEST(ReadAheadTest, TheRestOfABlockAsLongAsTheOneBefore) {
  ReadAhead ahead;
  ahead.BlockBegan(0);
  ahead.BlockEnded(40, 1);  // too short to time
  ahead.BlockBegan(10);
  ExpectPlan(ahead.For(1, 10), {39, 20, false}, "watched, looked at again in 10 ms");
  ExpectPlan(ahead.For(38, 12), {2, 22, false}, "two to come");
  ExpectPlan(ahead.For(45, 12), {2, 22, false}, "longer than the one before");
  ExpectPlan(ahead.For(0, 12), {1, kForever, false}, "between blocks");
}

// A full block took 45 ms from its first byte to its ETX: the next one
// cannot end before 45 ms after its own first byte, so the line is left
// unwatched until 2 ms before that, in looks at most 10 ms apart.
TEST(ReadAheadTest, TheLineIsLeftAloneUntilTheEndOfABlockCanCome) {
  ReadAhead ahead;
  ahead.BlockBegan(1000);
  ahead.BlockEnded(kFull, 1045);
  const platform::Millis began = 2000;
  ahead.BlockBegan(began);
  const platform::Millis end = began + 45;  // 514 byte times of 45/513 ms
  ExpectPlan(ahead.For(1, began), {kFull - 1, began + 10, true}, "first look");
  ExpectPlan(ahead.For(300, began + 38), {kFull - 300, end - 2, true}, "the last look");
  ExpectPlan(ahead.For(400, end - 2), {kFull - 400, end + 8, false}, "watched from then on");
  ExpectPlan(ahead.For(kFull - 2, end - 1), {2, end + 9, false}, "ETX and the check character");
}

TEST(ReadAheadTest, APauseDoesNotSlowTheExpectationAndAnExchangeStartsAnew) {
  ReadAhead ahead;
  ahead.BlockBegan(0);
  ahead.BlockEnded(kFull, 45);
  ahead.BlockBegan(100);
  ahead.BlockEnded(kFull, 1100);  // a second's pause inside
  ahead.BlockBegan(2000);
  ExpectPlan(ahead.For(100, 2030), {kFull - 100, 2040, true}, "the fastest block counts");
  ExpectPlan(ahead.For(100, 2043), {kFull - 100, 2053, false}, "watched 2 ms before 2045");
  ahead.Forget();
  ahead.BlockBegan(3000);
  ExpectPlan(ahead.For(1, 3000), {2, 3010, false}, "a new exchange");
}

}  // namespace
}  // namespace tessaly
