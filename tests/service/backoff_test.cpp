// The wait before the next attempt: doubling from a second to a minute.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "service/backoff.h"

namespace tessaly::service {
namespace {

TEST(Backoff, DoublesFromOneSecondToAMinuteAndStartsAgain) {
  Backoff backoff;
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 9; ++i) waits.push_back(backoff.Next());
  EXPECT_EQ(waits, (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
  backoff.Reset();
  EXPECT_EQ(backoff.Next(), 1000);
}

}  // namespace
}  // namespace tessaly::service
