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

class FakeHost : public LinkHost {
 public:
  void ShowLinkText(int id, std::string_view text) override { texts[id] = std::string(text); }
  void StartLinkTimer(unsigned id, platform::Millis ms) override { timers[id] = ms; }
  void StopLinkTimer(unsigned id) override { timers.erase(id); }
  int OperationLetter() const override { return 'P'; }
  std::map<int, std::string> texts;
  std::map<unsigned, platform::Millis> timers;
};

TEST(Blocks, HeaderWithoutDataAndItsCheckCharacter) {
  const Bytes header = HeaderBlock('S', 'P', {});
  const std::uint8_t bcc = 'S' ^ 'N' ^ 'P' ^ 0x02 ^ 0x03;
  EXPECT_EQ(header, (Bytes{0x01, 'S', 'N', 'P', 0x02, 0x03, bcc}));
}

TEST(Blocks, DataBlockOfTheLetterAHasCheckCharacter0x42) {
  const Bytes a{'A'};
  EXPECT_EQ(DataBlock(a), (Bytes{0x02, 0x41, 0x03, 0x42}));
}

TEST(Blocks, DirectoryRequestIsTheSevenBytes) {
  EXPECT_EQ(HeaderBlock('R', 'D', {}), (Bytes{0x01, 0x52, 0x4E, 0x44, 0x02, 0x03, 0x59}));
}

class LinkUnitTest : public ::testing::Test {
 protected:
  LinkUnitTest() { g_hComm = line_->OpenEnd(platform::End::kPc); }
  ~LinkUnitTest() override { g_hComm.reset(); }

  std::shared_ptr<platform::MemoryLine> line_ = platform::MemoryLine::Create();
  test::RecordingDriver messages_;
  FakeHost host_;
  CLink link_{host_};
};

TEST_F(LinkUnitTest, SubmitsInTheWrongStateAreRefusedAndAbortTheLink) {
  struct Case {
    const char* name;
    std::function<void(CLink&)> submit;
    int error;
  };
  const std::uint8_t data[kMaxBlockData + 1] = {};
  const std::vector<Case> cases = {
      {"header while idle", [&](CLink& l) { l.SubmitHeader('S', 'P', data, 0); }, 22},
      {"data while idle", [&](CLink& l) { l.SubmitData(data, 1); }, 23},
      {"end while idle", [](CLink& l) { l.SubmitEnd(); }, 24},
      {"header of 513 bytes", [&](CLink& l) {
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
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{std::string(ErrorMessage(c.error))})
        << c.name;
    EXPECT_EQ(link_.m_nLinkState, kLinkAbort) << c.name;
    link_.LinkStep();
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
  far->Write(noise, sizeof noise);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(link_.LinkStep());
  EXPECT_EQ(link_.m_nLinkState, kLinkIdle);
  EXPECT_FALSE(link_.LinkStep());
  const std::uint8_t enq = 0x05;
  far->Write(&enq, 1);
  link_.LinkStep();
  EXPECT_EQ(link_.m_nLinkState, kLinkControllerBids);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(LinkUnitTest, BlockThatOverrunsTheBufferIsReportedOnceAndAborted) {
  auto far = line_->OpenEnd(platform::End::kFar);
  link_.m_nLinkState = kLinkReceiveBlock;
  link_.m_nStatus = kStatusBusy;
  const Bytes bytes(3000, 'a');
  far->Write(bytes.data(), bytes.size());
  link_.LinkStep();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{std::string(ErrorMessage(20))});
  EXPECT_EQ(link_.m_nLinkState, kLinkAbort);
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
  EXPECT_EQ(link_.m_nAckChar, '0');
  EXPECT_EQ(link_.m_nBlockCount, 0u);
  EXPECT_EQ(link_.m_bReceiving, 0);
  EXPECT_EQ(host_.texts[kBlockCountControl], "   ");
}

// While a block is under way the link lets waits sleep through the bytes
// that must still come: ETX and the check character at least, and the rest
// of a block as long as the one before, for at most 10 ms in case this one
// ends sooner. Between blocks a lone EOT may come, so every byte wakes.
TEST_F(LinkUnitTest, ReadThresholdFollowsTheBlockUnderWayAndTheOneBefore) {
  platform::ManualClock clock{5000};
  platform::InstallClock(&clock);
  auto far = line_->OpenEnd(platform::End::kFar);
  CLink& link = link_;
  link.m_nLinkState = kLinkReceiveBlock;
  link.m_nStatus = kStatusBusy;
  std::array<std::uint8_t, kBlockBufferSize> taken{};

  // Hands the link `bytes` and lets it take them.
  auto arrive = [&](const Bytes& bytes) {
    far->Write(bytes.data(), bytes.size());
    while (link.LinkStep()) {
      if (link.m_bBlockReady) link.TakeBlock(taken);
    }
  };
  // STX, `length` data bytes, ETX; the check character apart.
  auto block = [](std::size_t length) {
    Bytes bytes{ascii::STX};
    bytes.insert(bytes.end(), length, 'a');
    bytes.push_back(ascii::ETX);
    return bytes;
  };
  auto check = [](const Bytes& bytes) { return Bytes{CheckCharacter(bytes)}; };
  struct Expected {
    std::size_t threshold;
    platform::Millis read_again_by;
  };
  auto state = [&] { return Expected{link.ReadThreshold(), link.ReadAgainBy()}; };
  auto same = [](const Expected& a, const Expected& b) {
    return a.threshold == b.threshold && a.read_again_by == b.read_again_by;
  };
  const platform::Millis soon = 5000 + 10;
  const Bytes full = block(kMaxBlockData);  // 514 bytes, 515 on the line

  arrive({ascii::STX});
  EXPECT_TRUE(same(state(), {2, platform::kForever})) << "first block: no length known yet";
  arrive(Bytes(full.begin() + 1, full.end()));
  EXPECT_TRUE(same(state(), {1, platform::kForever})) << "the check character";
  arrive(check(full));
  EXPECT_TRUE(same(state(), {1, platform::kForever})) << "between blocks";
  arrive({ascii::STX});
  EXPECT_TRUE(same(state(), {514, soon})) << "second block, as long as the first";
  arrive(Bytes(300, 'a'));
  EXPECT_TRUE(same(state(), {214, soon}));
  const Bytes rest = {'a', ascii::ETX};
  arrive(rest);
  EXPECT_TRUE(same(state(), {1, platform::kForever})) << "a shorter block";
  Bytes shorter = block(301);
  arrive(check(shorter));
  arrive({ascii::STX});
  EXPECT_EQ(link.ReadThreshold(), 303u) << "expects the length of the shorter one";
  arrive(Bytes(302, 'a'));
  EXPECT_TRUE(same(state(), {2, platform::kForever})) << "longer than the one before";
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_EQ(link.m_nLinkState, kLinkReceiveBlock);
  platform::InstallClock(nullptr);
}

}  // namespace
}  // namespace tessaly
