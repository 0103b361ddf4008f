// The queue of waiting commands: its order and its limit.
#include <gtest/gtest.h>

#include <string>

#include "service/command_queue.h"

namespace tessaly::service {
namespace {

Command Named(const std::string& id) { return {id, Op::kReceiveDirectory, ReceiveDirectoryFields{}}; }

TEST(CommandQueue, HoldsAHundredInOrderAndRefusesTheNext) {
  CommandQueue queue;
  for (int i = 1; i <= 100; ++i) ASSERT_TRUE(queue.Push(Named("c-" + std::to_string(i))));
  EXPECT_FALSE(queue.Push(Named("c-101")));
  EXPECT_FALSE(queue.Holds("c-101"));
  EXPECT_TRUE(queue.Remove("c-50"));
  EXPECT_FALSE(queue.Remove("c-50"));
  EXPECT_TRUE(queue.Push(Named("c-101")));  // the room a cancel made
  EXPECT_EQ(queue.Pop()->id, "c-1");
  EXPECT_EQ(queue.Pop()->id, "c-2");
  EXPECT_EQ(queue.Size(), 98u);
}

}  // namespace
}  // namespace tessaly::service
