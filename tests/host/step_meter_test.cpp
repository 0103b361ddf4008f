// One step's figures as the terminal and the service both show them: the
// library's count, which never goes back within a step, its rate and the
// time left, and when the step has completed.
#include "step_meter.h"

#include <gtest/gtest.h>

namespace tessaly::host {
namespace {

TEST(StepMeter, FiguresFollowTheLibrarysCountWithinAStep) {
  StepMeter meter;
  meter.Begin(1185, 1000);
  EXPECT_EQ(meter.Rate(), 0);  // no time has passed
  EXPECT_EQ(meter.SecondsLeft(), std::nullopt);
  meter.Look(512, 1, 1250);
  EXPECT_EQ(meter.Rate(), 2048);
  EXPECT_EQ(meter.SecondsLeft(), 0);
  EXPECT_FALSE(meter.Complete());
  // The dialog clears its counter after the last block: nothing goes back.
  meter.Look(1185, 3, 1500);
  meter.Look(0, 0, 1600);
  EXPECT_EQ(meter.Bytes(), 1185);
  EXPECT_EQ(meter.Blocks(), 3);
  EXPECT_EQ(meter.ElapsedMs(), 600);
  EXPECT_TRUE(meter.Complete());
  // The next step starts afresh.
  meter.Begin(170, 1700);
  EXPECT_EQ(meter.Bytes(), 0);
  EXPECT_EQ(meter.Blocks(), 0);
  EXPECT_FALSE(meter.Complete());
}

TEST(StepMeter, WithoutASizeThereIsNoTimeLeftAndNoCompletion) {
  StepMeter meter;
  meter.Begin(std::nullopt, 0);
  meter.Look(3000, 12, 1000);
  EXPECT_EQ(meter.Rate(), 3000);
  EXPECT_EQ(meter.SecondsLeft(), std::nullopt);
  EXPECT_FALSE(meter.Complete());
}

TEST(StepMeter, ASizeReachedWithoutABlockIsNoCompletion) {
  StepMeter meter;
  meter.Begin(0, 0);  // an empty file, before anything went
  EXPECT_FALSE(meter.Complete());
  meter.Look(0, 1, 10);
  EXPECT_TRUE(meter.Complete());
}

}  // namespace
}  // namespace tessaly::host
