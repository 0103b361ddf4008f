// The blocking loop for real ports, run here on the manual clock: the PC's
// bytes and the stop request come as scheduled events.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/memory_line.h"
#include "sim/drivers.h"
#include "support/temp_dir.h"

namespace tessaly::sim {
namespace {

TEST(RunLoopTest, ServesUntilStoppedAndAnswersOnTime) {
  platform::ManualClock clock;
  platform::InstallClock(&clock);
  test_support::TempDir store;
  auto line = platform::MemoryLine::Create();
  auto pc = line->OpenEnd(platform::End::kPc);
  auto far = line->OpenEnd(platform::End::kFar);
  Controller controller(*far, Options{}, store.path());
  std::atomic<bool> stop{false};
  const auto pc_sends = [&pc](std::vector<std::uint8_t> bytes) {
    return [&pc, bytes] { static_cast<void>(pc->Write(bytes.data(), bytes.size())); };
  };
  clock.Schedule(1000, pc_sends({0x05}));
  clock.Schedule(1001, pc_sends({0x01, 0x52, 0x4E, 0x44, 0x02, 0x03, 0x59}));
  clock.Schedule(1002, pc_sends({0x04}));
  clock.Schedule(5000, [&stop] { stop = true; });

  RunLoop(controller, stop);

  std::vector<platform::WireByte> from_cnc;
  for (const platform::WireByte& wire : line->Log()) {
    if (wire.from == platform::End::kFar) from_cnc.push_back(wire);
  }
  ASSERT_EQ(from_cnc.size(), 6u);
  EXPECT_EQ(from_cnc[0], (platform::WireByte{1000, platform::End::kFar, 0x10}));
  EXPECT_EQ(from_cnc[2], (platform::WireByte{1001, platform::End::kFar, 0x10}));
  EXPECT_EQ(from_cnc[4], (platform::WireByte{1202, platform::End::kFar, 0x05}));  // 200 ms later
  EXPECT_EQ(from_cnc[5], (platform::WireByte{1202, platform::End::kFar, 0x7F}));
  EXPECT_LE(clock.NowMs(), 5200);  // the stop was seen at the next turn
  platform::InstallClock(nullptr);
}

}  // namespace
}  // namespace tessaly::sim
