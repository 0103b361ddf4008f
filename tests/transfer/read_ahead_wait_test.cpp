// The receive loop's waits while a block comes in, with no automation
// driver (whose idle events would wake every wait) on the manual clock, the
// controller's bytes paced at 9600 and at 115200 baud. The PC's port is a
// terminal, whose waits the library leaves the line out of while a block
// cannot need an answer, or a socket, whose waits sleep through as many
// bytes as the library knows are coming. A block broken off (a lone EOT,
// silence, a hang-up) is noticed within the time the block expected would
// have taken, plus a small margin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <tuple>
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

// A port whose waits (and Ready) end only once `threshold` bytes wait, or
// the line hangs up, as a socket with its low-water mark does. Reads take
// whatever is there.
class ThresholdPort final : public platform::ForwardingPort {
 public:
  explicit ThresholdPort(std::unique_ptr<platform::SerialPort> inner)
      : ForwardingPort(std::move(inner)) {}

  bool Ready() const override { return Inner().HungUp() || Arrived() >= threshold_; }
  void SetReadThreshold(std::size_t bytes) override { threshold_ = std::max<std::size_t>(bytes, 1); }
  bool ThresholdSparesWakeUps() const override { return true; }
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

// How the block under way is broken off.
enum class Ending { kLoneEot, kSilence, kHangUp };

struct Cut {
  const char* name;
  int blocks_before;  // alike, acknowledged
  std::size_t block_length;  // theirs, on the line
  std::size_t cut_after;  // bytes of the next block (of 600) before it ends
  Ending ending = Ending::kLoneEot;
};

void PrintTo(const Cut& cut, std::ostream* os) { *os << cut.name; }

enum class PortKind { kTerminal, kSocket };

void PrintTo(PortKind kind, std::ostream* os) {
  *os << (kind == PortKind::kTerminal ? "terminal" : "socket");
}

using Case = std::tuple<Cut, int, PortKind>;

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  const auto& [cut, baud, kind] = info.param;
  return std::string(cut.name) + "At" + std::to_string(baud) +
         (kind == PortKind::kTerminal ? "OnATerminal" : "OnASocket");
}

class BrokenBlockTest : public ::testing::TestWithParam<Case> {
 protected:
  BrokenBlockTest() {
    // No display's events either: nothing but the line and the timers wakes a wait.
    ::setenv("TESSALY_UI", "headless", 1);
    platform::InstallClock(&clock_);
    platform::InstallPortOpener([line = line_, kind = std::get<2>(GetParam())](const std::string&) {
      std::unique_ptr<platform::SerialPort> end = line->OpenEnd(End::kPc);
      if (kind == PortKind::kTerminal) return end;
      return std::unique_ptr<platform::SerialPort>(std::make_unique<ThresholdPort>(std::move(end)));
    });
  }
  ~BrokenBlockTest() override {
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

  // When the last byte from the controller crossed the line.
  Millis LastFromController() const {
    for (auto at = line_->Log().rbegin(); at != line_->Log().rend(); ++at) {
      if (at->from == End::kFar) return at->at;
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

// The controller's answers: its bid, the blocks before, then the first
// bytes of a block of 600, and the lone EOT when that is how it ends.
std::vector<ScriptedController::Step> Steps(const Cut& cut) {
  const Bytes ack0 = B({0x10, '0'});
  const Bytes ack1 = B({0x10, '1'});
  std::vector<ScriptedController::Step> steps = {
      {B({0x05}), ack0},
      {test::Header('R', 'D', ""), ack1},
      {B({0x04}), B({0x05, 0x7F})},
  };
  for (int i = 0; i <= cut.blocks_before; ++i) {
    Bytes answer = BlockOfLength(i < cut.blocks_before ? cut.block_length : 600);
    if (i == cut.blocks_before) {
      answer.resize(cut.cut_after);
      if (cut.ending == Ending::kLoneEot) answer.push_back(sim::wire::kEot);
    }
    steps.push_back({i % 2 == 0 ? ack0 : ack1, answer});
  }
  return steps;
}

// The bytes the controller puts on the line up to the cut.
std::size_t BytesBeforeTheCut(const std::vector<ScriptedController::Step>& steps) {
  std::size_t bytes = 0;
  for (const ScriptedController::Step& step : steps) bytes += step.answer.size();
  return bytes;
}

// The time of the block expected, at the line's rate, and the margin; a
// millisecond more for the manual clock's.
Millis Bound(const Cut& cut, int baud) {
  const std::size_t expected = cut.blocks_before == 0 ? 0 : cut.block_length;
  return static_cast<Millis>((expected * 10000 + baud - 1) / baud) + ReadAhead::kMarginUs / 1000 + 1;
}

TEST_P(BrokenBlockTest, IsNoticedWithinTheBlockExpectedAndAMargin) {
  const auto& [cut, baud, kind] = GetParam();
  const std::vector<ScriptedController::Step> steps = Steps(cut);
  if (cut.ending == Ending::kHangUp) line_->HangUpAfter(End::kFar, BytesBeforeTheCut(steps));
  ScriptedController controller(clock_, *line_, steps, baud);
  ASSERT_EQ(port_.OpenComm("SIM", 7, 4, 0, 1), 1);
  ASSERT_EQ(ui::InstalledDriver(), nullptr);

  EXPECT_EQ(ReceiveDirectory(), kReceiveFailed);
  const Millis last = LastFromController();
  ASSERT_GT(last, 0);
  switch (cut.ending) {
    case Ending::kLoneEot: {
      const Millis answered = DleEotAt();
      ASSERT_GE(answered, last);
      EXPECT_LE(answered - last, Bound(cut, baud)) << "DLE EOT at " << answered;
      break;
    }
    case Ending::kSilence: {
      // The link's own wait for the next byte runs out, and no later.
      const Millis answered = DleEotAt();
      ASSERT_GE(answered, last + 10000);
      EXPECT_LE(answered - last - 10000, Bound(cut, baud)) << "DLE EOT at " << answered;
      break;
    }
    case Ending::kHangUp:
      EXPECT_EQ(DleEotAt(), -1) << "nothing crosses a cut cable";
      EXPECT_LE(clock_.NowMs() - last, Bound(cut, baud)) << "the receive ended at " << clock_.NowMs();
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, BrokenBlockTest,
    ::testing::Combine(
        ::testing::Values(Cut{"LongerThanTheBlockBefore", 1, 100, 200},
                          Cut{"WhereTheBlockBeforeHadTwoToCome", 1, 100, 98},
                          Cut{"WhereTheBlockBeforeHadOneToCome", 1, 100, 99},
                          Cut{"MidwayThroughALikeBlock", 1, 100, 50},
                          Cut{"InTheFirstBlock", 0, 0, 5},
                          Cut{"MidwayAfterBlocksAlike", 3, 100, 50},
                          Cut{"MidwayAfterFullBlocks", 3, 515, 300},
                          Cut{"SilentMidwayThroughALikeBlock", 1, 100, 50, Ending::kSilence},
                          Cut{"SilentAfterFullBlocks", 3, 515, 300, Ending::kSilence},
                          Cut{"SilentAfterBlocksAlike", 3, 100, 99, Ending::kSilence},
                          Cut{"HungUpMidwayThroughALikeBlock", 1, 100, 50, Ending::kHangUp},
                          Cut{"HungUpAfterFullBlocks", 3, 515, 300, Ending::kHangUp}),
        ::testing::Values(9600, 115200), ::testing::Values(PortKind::kTerminal, PortKind::kSocket)),
    CaseName);

}  // namespace
}  // namespace tessaly
