// The link state machine on its own: its blocks, check characters, and the
// submits it refuses.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "config/error_table.h"
#include "link/link.h"
#include "link/serial.h"
#include "platform/memory_line.h"
#include "support/recording_driver.h"

namespace tessaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Where the fake host keeps each text the link shows.
enum Shown { kLinkStatusControl, kReplyControl, kBlockCountControl };

// Keeps only the latest text for each place and the timers now running: starting a timer again
// overwrites its period, and stopping it removes the entry.
class FakeHost : public LinkHost {
 public:
  void ShowLinkStatus(std::string_view text) override { texts[kLinkStatusControl] = text; }
  void ShowReply(std::string_view text) override { texts[kReplyControl] = text; }
  void ShowBlockCount(std::string_view text) override { texts[kBlockCountControl] = text; }
  void StartLinkTimer(unsigned id, platform::Millis ms) override { timers[id] = ms; }
  void StopLinkTimer(unsigned id) override { timers.erase(id); }
  int OperationLetter() const override { return 'P'; }
  std::map<Shown, std::string> texts;
  std::map<unsigned, platform::Millis> timers;
};

// The check character is the XOR of what follows the leading 0x01, up to and including 0x03. Here
// 0x53 ^ 0x4E ^ 0x50 ^ 0x02 ^ 0x03 gives 0x4C. The 0x02 inside a header counts.
TEST(Blocks, HeaderWithoutDataAndItsCheckCharacter) {
  const Bytes header = HeaderBlock('S', 'P', {});
  const std::uint8_t bcc = 'S' ^ 'N' ^ 'P' ^ 0x02 ^ 0x03;
  EXPECT_EQ(header, (Bytes{0x01, 'S', 'N', 'P', 0x02, 0x03, bcc}));
}

// A data block starts with 0x02, and that opening byte stays out of the check: 0x41 ^ 0x03 is
// 0x42.
TEST(Blocks, DataBlockOfTheLetterAHasCheckCharacter0x42) {
  const Bytes a{'A'};
  EXPECT_EQ(DataBlock(a), (Bytes{0x02, 0x41, 0x03, 0x42}));
}

// The same rule as for any header without data: 0x52 ^ 0x4E ^ 0x44 ^ 0x02 ^ 0x03 is 0x59.
TEST(Blocks, DirectoryRequestIsTheSevenBytes) {
  EXPECT_EQ(HeaderBlock('R', 'D', {}), (Bytes{0x01, 0x52, 0x4E, 0x44, 0x02, 0x03, 0x59}));
}

class LinkUnitTest : public ::testing::Test {
 protected:
  // The order of these members matters: the serial line is built from an end of this line, and the
  // link from the host and the serial line, so each must be declared before what uses it.
  std::shared_ptr<platform::MemoryLine> line_ = platform::MemoryLine::Create();
  SerialLine serial_{line_->OpenEnd(platform::End::kPc)};
  test::RecordingDriver messages_;
  FakeHost host_;
  CLink link_{host_, serial_};
};

// A refused submit sends nothing by itself. It shows its message and moves the link to the abort
// state; the next LinkStep sends the abort, marks the exchange failed and returns the link to
// idle.
TEST_F(LinkUnitTest, SubmitsInTheWrongStateAreRefusedAndAbortTheLink) {
  struct Case {
    const char* name;
    std::function<void(CLink&)> submit;
    int error;
  };
  // One byte more than a block may carry, so that the length cases can pass 513 without reading
  // beyond the array.
  const std::uint8_t data[kMaxBlockData + 1] = {};
  const std::vector<Case> cases = {
      {"header while idle", [&](CLink& l) { l.SubmitHeader('S', 'P', data, 0); }, 22},
      {"data while idle", [&](CLink& l) { l.SubmitData(data, 1); }, 23},
      {"end while idle", [](CLink& l) { l.SubmitEnd(); }, 24},
      {"header of 513 bytes", [&](CLink& l) {
         // The state is set to one that accepts a header, which leaves the length as the only
         // ground for refusal. The data case below does the same with its own state.
         l.m_nLinkState = kLinkLinked;
         l.SubmitHeader('S', 'P', data, kMaxBlockData + 1);
       }, 22},
      {"data of 513 bytes", [&](CLink& l) {
         l.m_nLinkState = kLinkBlockAcked;
         l.SubmitData(data, kMaxBlockData + 1);
       }, 23},
      {"end while linked", [](CLink& l) {
         l.m_nLinkState = kLinkLinked;
         l.SubmitEnd();
       }, 24},
  };
  for (const Case& c : cases) {
    messages_.Clear();
    line_->ClearLog();
    link_.m_nLinkState = kLinkIdle;
    c.submit(link_);
    EXPECT_EQ(messages_.Texts(),
              std::vector<std::string>{std::string(ErrorMessage(ErrorFromNumber(c.error)))})
        << c.name;
    EXPECT_EQ(link_.m_nLinkState, kLinkAbort) << c.name;
    link_.LinkStep();
    // DLE EOT, the two bytes that tell the far end the link is being given up.
    EXPECT_EQ(line_->BytesFrom(platform::End::kPc), (Bytes{0x10, 0x04})) << c.name;
    EXPECT_EQ(link_.m_nStatus, kStatusFailed) << c.name;
    EXPECT_EQ(link_.m_nLinkState, kLinkIdle) << c.name;
  }
}

TEST_F(LinkUnitTest, StartLinkFromAnotherStateAborts) {
  link_.m_nLinkState = kLinkLinked;
  link_.StartLink();
  EXPECT_EQ(link_.m_nLinkState, kLinkAbort);
}

TEST_F(LinkUnitTest, BytesOtherThanEnqAreDroppedWhileIdle) {
  auto far = line_->OpenEnd(platform::End::kFar);
  const std::uint8_t noise[] = {'x', 0x10, 0x30, 0xFF};
  static_cast<void>(far->Write(noise, sizeof noise));
  // Each step takes one byte and returns true for it. The fifth call finds the line empty and
  // returns false, which is how a caller knows to stop stepping.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(link_.LinkStep());
  EXPECT_EQ(link_.m_nLinkState, kLinkIdle);
  EXPECT_FALSE(link_.LinkStep());
  const std::uint8_t enq = 0x05;
  static_cast<void>(far->Write(&enq, 1));
  link_.LinkStep();
  EXPECT_EQ(link_.m_nLinkState, kLinkControllerBids);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(LinkUnitTest, BlockThatOverrunsTheBufferIsReportedOnceAndAborted) {
  auto far = line_->OpenEnd(platform::End::kFar);
  link_.m_nLinkState = kLinkReceiveBlock;
  link_.m_nStatus = kStatusBusy;
  // A run of letters with no ETX never completes a block, so the bytes pile up until they pass the
  // end of the buffer.
  const Bytes bytes(3000, 'a');
  static_cast<void>(far->Write(bytes.data(), bytes.size()));
  link_.LinkStep();
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{std::string(ErrorMessage(Error::kLinkBufferOverflow))});
  EXPECT_EQ(link_.m_nLinkState, kLinkAbort);
  // This second step sends the abort. It must not report the overflow again, hence the count of
  // one message at the end.
  link_.LinkStep();
  EXPECT_EQ(line_->BytesFrom(platform::End::kPc), (Bytes{0x10, 0x04}));
  EXPECT_EQ(link_.m_nStatus, kStatusFailed);
  EXPECT_EQ(link_.m_bBlockReady, 0);
  EXPECT_EQ(messages_.Texts().size(), 1u);
}

TEST_F(LinkUnitTest, ResetLinkClearsCountersAndBlanksTheBlockCounter) {
  link_.m_nEnqRetries = 3;
  link_.m_nAckChar = '1';
  link_.m_nBlockCount = 9;
  link_.m_bReceiving = 1;
  link_.ResetLink();
  EXPECT_EQ(link_.m_nEnqRetries, 0);
  // The acknowledgement character goes back to '0', not to a zero byte.
  EXPECT_EQ(link_.m_nAckChar, '0');
  EXPECT_EQ(link_.m_nBlockCount, 0u);
  EXPECT_EQ(link_.m_bReceiving, 0);
  EXPECT_EQ(host_.texts[kBlockCountControl], "   ");
}

// The link tells the reading ahead when each block began and ended, on the
// one clock, and plans every wait from it.
TEST_F(LinkUnitTest, WaitsAreReadAheadFromTheBlocksBefore) {
  // Time moves only where the test advances it, so the planned waits can be compared exactly.
  platform::ManualClock clock{5000};
  platform::InstallClock(&clock);
  auto far = line_->OpenEnd(platform::End::kFar);
  link_.m_nLinkState = kLinkReceiveBlock;
  link_.m_nStatus = kStatusBusy;
  std::array<std::uint8_t, kBlockBufferSize> taken{};
  // Hands the link `bytes` and lets it take them.
  auto arrive = [&](const Bytes& bytes) {
    static_cast<void>(far->Write(bytes.data(), bytes.size()));
    while (link_.LinkStep()) {
      if (link_.m_bBlockReady) link_.TakeBlock(taken);
    }
  };
  Bytes full{ascii::STX};
  full.insert(full.end(), kMaxBlockData, 'a');
  full.push_back(ascii::ETX);

  arrive({ascii::STX});
  // With no earlier block to go by, the least that can follow STX is ETX and the check character,
  // two bytes.
  EXPECT_EQ(link_.NextRead().threshold, 2u) << "first block: no length known yet";
  clock.Advance(45);
  arrive(Bytes(full.begin() + 1, full.end()));
  EXPECT_EQ(link_.NextRead().threshold, 1u) << "the check character";
  arrive({CheckCharacter(full)});
  EXPECT_EQ(link_.NextRead().threshold, 1u) << "between blocks";
  clock.Advance(5);
  arrive({ascii::STX});
  const ReadPlan& plan = link_.NextRead();
  // The block before had 512 data bytes, so after this STX the link expects 512, ETX and the check
  // character: 514.
  EXPECT_EQ(plan.threshold, 514u);
  EXPECT_TRUE(plan.line_quiet);
  EXPECT_EQ(plan.look_by, clock.NowMs() + 10);
  // One millisecond short of the 45 the first block took, which brings the clock to where this one
  // could be ending.
  clock.Advance(44);
  arrive(Bytes(300, 'a'));
  // 514 expected less the 300 that have come.
  EXPECT_EQ(link_.NextRead().threshold, 214u);
  EXPECT_FALSE(link_.NextRead().line_quiet) << "the block may end now";
  arrive({ascii::ETX});
  // ETX overrides the expected length: only the check character is still to come, whatever the
  // block before was like.
  EXPECT_EQ(link_.NextRead().threshold, 1u) << "a shorter block";
  EXPECT_TRUE(messages_.Messages().empty());
  // The clock is a local of this test, so it has to be taken out before it goes out of scope and
  // leaves a dangling pointer.
  platform::InstallClock(nullptr);
}

}  // namespace
}  // namespace tessaly
