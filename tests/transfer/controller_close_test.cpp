// How a receive ends: the controller closes its answer with EOT and then
// DEL, and on a real line the DEL may come well after the EOT. The exchange
// that follows in the same dialog must find the link idle, never the DEL
// still to come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/comm_port.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/memory_line.h"
#include "support/recording_driver.h"
#include "support/scripted_controller.h"
#include "support/temp_dir.h"
#include "support/wire_bytes.h"
#include "transfer/loop_dialog.h"

namespace tessaly {
namespace {

using platform::End;
using test::B;
using test::Bytes;
using test::Data;
using test::Header;
using test::ScriptedController;

const Bytes kEnq = B({0x05});
const Bytes kEot = B({0x04});
const Bytes kDel = B({0x7F});
const Bytes kAck0 = B({0x10, '0'});
const Bytes kAck1 = B({0x10, '1'});

// The controller's side of one receive whose request is `request`: it bids
// 200 ms after the PC's EOT, then sends `answer`.
std::vector<ScriptedController::Step> Answering(const Bytes& request,
                                                std::vector<ScriptedController::Step> answer) {
  std::vector<ScriptedController::Step> steps = {
      {kEnq, kAck0}, {request, kAck1}, {kEot, B({0x05, 0x7F}), 200}};
  steps.insert(steps.end(), answer.begin(), answer.end());
  return steps;
}

struct LateDel {
  const char* name;
  int operation;
  const char* item;
  std::vector<ScriptedController::Step> answer;  // from the PC's DLE '0' on
  int result;
};

void PrintTo(const LateDel& c, std::ostream* os) { *os << c.name; }

class LateDelTest : public ::testing::TestWithParam<LateDel> {
 protected:
  LateDelTest() {
    platform::InstallClock(&clock_);
    platform::InstallPortOpener(
        [line = line_](const std::string&) { return line->OpenEnd(End::kPc); });
  }
  ~LateDelTest() override {
    port_.CloseComm();
    platform::InstallPortOpener({});
    platform::InstallClock(nullptr);
  }

  // Receives `first` and then, in the same dialog, program O0002.
  std::vector<int> ReceiveTwo(int operation, const std::string& first) {
    std::vector<int> results;
    test::LoopDialog dialog(port_.Line(), operation, kFromController, [&](test::LoopDialog& d) {
      const auto receive = [&](int letter, const std::string& name) {
        Transfer transfer(letter, d.Files().Open(work_.path() + name, "wb"));
        transfer.header = name;
        results.push_back(d.RunReceiveLoop(transfer));
      };
      receive(operation, first);
      receive('P', "O0002");
    });
    dialog.DoModal();
    return results;
  }

  // Where on the line the `n`th byte (0-based) equal to `byte` from `from`
  // went; -1 for none.
  long PlaceOf(End from, std::uint8_t byte, int n) const {
    const std::vector<platform::WireByte>& log = line_->Log();
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].from == from && log[i].byte == byte && n-- == 0) return static_cast<long>(i);
    }
    return -1;
  }

  platform::ManualClock clock_{0};
  std::shared_ptr<platform::MemoryLine> line_ = platform::MemoryLine::Create();
  test_support::TempDir work_;
  test::RecordingDriver messages_;
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
};

TEST_P(LateDelTest, NextExchangeBeginsOnlyAfterTheDelAndSucceeds) {
  const LateDel& c = GetParam();
  std::vector<ScriptedController::Step> steps =
      Answering(Header('R', static_cast<char>(c.operation), c.item), c.answer);
  for (const ScriptedController::Step& step :
       Answering(Header('R', 'P', "O0002"), {{kAck0, Data("G02\r\n")}, {kAck1, B({0x04, 0x7F})}})) {
    steps.push_back(step);
  }
  ScriptedController controller(clock_, *line_, steps);
  ASSERT_EQ(port_.OpenComm("SIM", 7, 4, 0, 1), 1);

  EXPECT_EQ(ReceiveTwo(c.operation, c.item), (std::vector<int>{c.result, kReceived}));
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_EQ(work_.Read("O0002"), "G02\r\n");
  EXPECT_FALSE(test::Contains(line_->BytesFrom(End::kPc), B({0x10, 0x04})));
  const long late_del = PlaceOf(End::kFar, 0x7F, 1);
  ASSERT_GT(late_del, 0);
  EXPECT_GT(PlaceOf(End::kPc, 0x05, 1), late_del);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LateDelTest,
    ::testing::Values(
        // A program without setup data: EOT at once, its DEL 3 s later.
        LateDel{"SetupRequestAnsweredWithoutABlock", 'S', "S0001",
                {{kAck0, kEot}, {{}, kDel, 3000}}, kReceiveFailed},
        // EOT 9 s after the last block, and its DEL 2 s after that: later
        // than the wait for the byte after that block.
        LateDel{"EotLateAfterTheLastBlock", 'P', "O0001",
                {{kAck0, Data("G01\r\n")}, {kAck1, kEot, 9000}, {{}, kDel, 2000}}, kReceived}),
    [](const ::testing::TestParamInfo<LateDel>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
