// The receive loop's waits while a block comes in, with no automation
// driver (whose idle events would wake every wait within 10 ms) and a PC
// port that, like a terminal, wakes its reader only once as many bytes wait
// as the reader said were coming. A controller that breaks a block off with
// a lone EOT must get its DLE EOT at once, wherever the block stood.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "link/comm_port.h"
#include "link/read_ahead.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/forwarding_port.h"
#include "platform/memory_line.h"
#include "platform/ui/automation.h"
#include "sim/framing.h"
#include "support/scripted_controller.h"
#include "support/temp_dir.h"
#include "support/wire_bytes.h"
#include "transfer/loop_dialog.h"

namespace tessaly {
namespace {

using platform::End;
using platform::Millis;
using test::B;
using test::Bytes;
using test::Concat;
using test::ScriptedController;

// A port whose waits (and Ready) end only once `threshold` bytes wait, as a
// terminal with VMIN set and VTIME 0 does. Reads take whatever is there.
class ThresholdPort final : public platform::ForwardingPort {
 public:
  explicit ThresholdPort(std::unique_ptr<platform::SerialPort> inner)
      : ForwardingPort(std::move(inner)) {}

  bool Ready() const override { return Inner().HungUp() || Arrived() >= threshold_; }
  void SetReadThreshold(std::size_t bytes) override { threshold_ = std::max<std::size_t>(bytes, 1); }
  int ReadByte() override {
    Arrived();
    if (arrived_.empty()) return -1;
    const int byte = arrived_.front();
    arrived_.pop_front();
    return byte;
  }
  platform::PortStatus TakeStatus() override {
    platform::PortStatus status = Inner().TakeStatus();
    status.input_queued = Arrived();
    return status;
  }
  platform::PortResult<> Purge(platform::Queue queue) override {
    if (queue == platform::Queue::kInput) arrived_.clear();
    return Inner().Purge(queue);
  }

 private:
  // The bytes the line has delivered, taken off it so that they can be counted.
  std::size_t Arrived() const {
    for (int byte; (byte = Inner().ReadByte()) >= 0;) arrived_.push_back(static_cast<std::uint8_t>(byte));
    return arrived_.size();
  }

  mutable std::deque<std::uint8_t> arrived_;
  std::size_t threshold_ = 1;
};

// A block of the controller's own framing with `length` bytes on the line.
Bytes BlockOfLength(std::size_t length) {
  Bytes block = sim::FrameData(std::string(length - 3, 'x'), sim::wire::kEtx);
  block.push_back(sim::CheckCharacter(block));
  return block;
}

// The first `count` bytes of the next such block, and a lone EOT.
Bytes BrokenOffBlock(std::size_t count) {
  Bytes cut = BlockOfLength(600);
  cut.resize(count);
  cut.push_back(sim::wire::kEot);
  return cut;
}

struct LoneEot {
  const char* name;
  std::size_t block_before;  // 0: the broken block is the first
  std::size_t cut_after;
};

void PrintTo(const LoneEot& c, std::ostream* os) { *os << c.name; }

class LoneEotTest : public ::testing::TestWithParam<LoneEot> {
 protected:
  LoneEotTest() {
    // No display's events either: nothing but the line and the timers wakes a wait.
    ::setenv("TESSALY_UI", "headless", 1);
    platform::InstallClock(&clock_);
    platform::InstallPortOpener([line = line_](const std::string&) {
      return std::make_unique<ThresholdPort>(line->OpenEnd(End::kPc));
    });
  }
  ~LoneEotTest() override {
    port_.CloseComm();
    platform::InstallPortOpener({});
    platform::InstallClock(nullptr);
  }

  // Requests the directory and runs the receive loop until it ends.
  int ReceiveDirectory() {
    int result = -1;
    test::LoopDialog dialog(port_.Line(), 'D', kFromController, [&](test::LoopDialog& d) {
      Transfer transfer(d.Operation(), d.Files().Open(work_.path() + "CNCDIR.DAT", "wb"));
      result = d.RunReceiveLoop(transfer);
    });
    dialog.DoModal();
    return result;
  }

  // When the PC's DLE EOT went out; -1 when it never did.
  Millis DleEotAt() const {
    const std::vector<platform::WireByte>& log = line_->Log();
    for (std::size_t i = 1; i < log.size(); ++i) {
      if (log[i - 1].from == End::kPc && log[i - 1].byte == 0x10 && log[i].from == End::kPc &&
          log[i].byte == 0x04) {
        return log[i].at;
      }
    }
    return -1;
  }

  platform::ManualClock clock_{0};
  std::shared_ptr<platform::MemoryLine> line_ = platform::MemoryLine::Create();
  test_support::TempDir work_;
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
};

TEST_P(LoneEotTest, IsAnsweredWithDleEotWithinALookAgain) {
  const LoneEot& c = GetParam();
  const Bytes ack0 = B({0x10, '0'});
  const Bytes ack1 = B({0x10, '1'});
  std::vector<ScriptedController::Step> steps = {
      {B({0x05}), ack0},
      {test::Header('R', 'D', ""), ack1},
      {B({0x04}), B({0x05, 0x7F})},
  };
  if (c.block_before == 0) {
    steps.push_back({ack0, BrokenOffBlock(c.cut_after)});
  } else {
    steps.push_back({ack0, BlockOfLength(c.block_before)});
    steps.push_back({ack1, BrokenOffBlock(c.cut_after)});
  }
  ScriptedController controller(clock_, *line_, steps);
  ASSERT_EQ(port_.OpenComm("SIM", 7, 4, 0, 1), 1);
  ASSERT_EQ(ui::InstalledDriver(), nullptr);

  EXPECT_EQ(ReceiveDirectory(), kReceiveFailed);
  const Millis eot_at = controller.LastByteAt();
  ASSERT_GT(eot_at, 0);
  const Millis answered_at = DleEotAt();
  ASSERT_GE(answered_at, eot_at);
  EXPECT_LE(answered_at - eot_at, ReadAhead::kLookAgainMs) << "DLE EOT at " << answered_at;
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, LoneEotTest,
    ::testing::Values(LoneEot{"LongerThanTheBlockBefore", 100, 200},
                      LoneEot{"WhereTheBlockBeforeHadTwoToCome", 100, 98},
                      LoneEot{"WhereTheBlockBeforeHadOneToCome", 100, 99},
                      LoneEot{"MidwayThroughALikeBlock", 100, 50},
                      LoneEot{"InTheFirstBlock", 0, 5}),
    [](const ::testing::TestParamInfo<LoneEot>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
