// The link state machine on its own: its blocks, check characters, and the
// submits it refuses.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/error_reports.h"
#include "config/error_table.h"
#include "link/link.h"
#include "link/serial.h"
#include "platform/memory_line.h"
#include "platform/serial_port.h"
#include "support/recording_driver.h"

namespace tessaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Where the fake host keeps each text the link shows.
enum Shown { kLinkStatusControl, kReplyControl, kBlockCountControl };

// Keeps what the link hands it, and shows the errors as the dialog does.
class FakeHost : public LinkHost {
 public:
  void ShowNoResponse() override { texts[kLinkStatusControl] = kNoResponse; }
  void ShowReply(Reply reply) override {
    texts[kReplyControl] = reply == Reply::kAcknowledged ? kAckResp
                           : reply == Reply::kIncomplete ? kNoResp
                                                         : kNakResp;
  }
  void ShowBlockCount(std::string_view text) override { texts[kBlockCountControl] = text; }
  void StartLinkTimer(unsigned id, platform::Millis ms) override { timers[id] = ms; }
  void StopLinkTimer(unsigned id) override { timers.erase(id); }
  ExchangeNeed NeedOfExchange() const override { return need; }
  void ReportLinkError(Error error) override {
    errors.push_back(error);
    ReportError(error);
  }
  std::map<Shown, std::string> texts;
  std::map<unsigned, platform::Millis> timers;
  ExchangeNeed need = ExchangeNeed::kRequired;
  std::vector<Error> errors;
};

TEST(Blocks, HeaderWithoutDataAndItsCheckCharacter) {
  const Bytes header = HeaderBlock('S', 'P', {});
  // The leading 0x01 stays out of the check character while the 0x02 after the letters counts:
  // 0x53 ^ 0x4E ^ 0x50 ^ 0x02 ^ 0x03 = 0x4C.
  const std::uint8_t bcc = 'S' ^ 'N' ^ 'P' ^ 0x02 ^ 0x03;
  EXPECT_EQ(header, (Bytes{0x01, 'S', 'N', 'P', 0x02, 0x03, bcc}));
}

// In a data block the opening 0x02 is left out and the closing 0x03 counts, so 0x41 ^ 0x03 = 0x42.
TEST(Blocks, DataBlockOfTheLetterAHasCheckCharacter0x42) {
  const Bytes a{'A'};
  EXPECT_EQ(DataBlock(a), (Bytes{0x02, 0x41, 0x03, 0x42}));
}

TEST(Blocks, DirectoryRequestIsTheSevenBytes) {
  EXPECT_EQ(HeaderBlock('R', 'D', {}), (Bytes{0x01, 0x52, 0x4E, 0x44, 0x02, 0x03, 0x59}));
}

class LinkUnitTest : public ::testing::Test {
 protected:
  // The far end sends `bytes`; the link steps until it has nothing to do.
  void FarSends(const Bytes& bytes) {
    static_cast<void>(far_->Write(bytes.data(), bytes.size()));
    // LinkStep returns true as long as it found something to do, so the loop ends once the bytes
    // are used up.
    while (link_.LinkStep()) {
    }
  }
  // A bid the controller acknowledged: the link waits for a header.
  void Linked() {
    link_.StartLink();
    FarSends({ascii::DLE, '0'});
  }
  // A header without data the controller acknowledged: the link waits for
  // data or the end.
  void HeaderAcknowledged() {
    // The acknowledgements alternate: the bid is answered with '0' and the header with '1', so the
    // bid has to be completed first.
    Linked();
    link_.SubmitHeader('S', 'P', nullptr, 0);
    FarSends({ascii::DLE, '1'});
  }
  // The controller bid and was answered: the link waits for its first block.
  void ControllerSending() { FarSends({ascii::ENQ, ascii::DEL}); }

  std::shared_ptr<platform::MemoryLine> line_ = platform::MemoryLine::Create();
  ShownErrorReports line_reports_;
  SerialLine serial_{line_reports_, line_->OpenEnd(platform::End::kPc)};
  std::unique_ptr<platform::SerialPort> far_ = line_->OpenEnd(platform::End::kFar);
  test::RecordingDriver messages_;
  FakeHost host_;
  const platform::TimeScale time_;
  CLink link_{host_, serial_, time_};
};

TEST_F(LinkUnitTest, SubmitsInTheWrongStateAreRefusedAndAbortTheLink) {
  struct Case {
    const char* name;
    std::function<void()> before;
    std::function<void(CLink&)> submit;
    int error;
  };
  const std::uint8_t data[kMaxBlockData + 1] = {};
  const auto idle = [] {};
  const std::vector<Case> cases = {
      {"header while idle", idle, [&](CLink& l) { l.SubmitHeader('S', 'P', data, 0); }, 22},
      {"data while idle", idle, [&](CLink& l) { l.SubmitData(data, 1); }, 23},
      {"end while idle", idle, [](CLink& l) { l.SubmitEnd(); }, 24},
      {"header of 513 bytes", [this] { Linked(); },
       [&](CLink& l) { l.SubmitHeader('S', 'P', data, kMaxBlockData + 1); }, 22},
      {"data of 513 bytes", [this] { HeaderAcknowledged(); },
       [&](CLink& l) { l.SubmitData(data, kMaxBlockData + 1); }, 23},
      {"end while linked", [this] { Linked(); }, [](CLink& l) { l.SubmitEnd(); }, 24},
  };
  for (const Case& c : cases) {
    c.before();
    messages_.Clear();
    line_->ClearLog();
    c.submit(link_);
    EXPECT_EQ(messages_.Texts(),
              std::vector<std::string>{std::string(ErrorMessage(ErrorFromNumber(c.error)))})
        << c.name;
    EXPECT_EQ(link_.LinkState(), LinkState::kAbort) << c.name;
    link_.LinkStep();
    EXPECT_EQ(line_->BytesFrom(platform::End::kPc), (Bytes{0x10, 0x04})) << c.name;
    EXPECT_EQ(link_.Status(), LinkStatus::kFailed) << c.name;
    EXPECT_EQ(link_.LinkState(), LinkState::kIdle) << c.name;
  }
}

TEST_F(LinkUnitTest, StartLinkFromAnotherStateAborts) {
  Linked();
  link_.StartLink();
  EXPECT_EQ(link_.LinkState(), LinkState::kAbort);
}

// The link shows nothing itself: its errors go to its host. Whether the
// controller's silence is an error, and how long it is waited out, is the
// host's to say: an optional exchange (setup data) waits briefly and quietly.
TEST_F(LinkUnitTest, ControllerSilenceIsReportedToTheHostUnlessTheExchangeIsOptional) {
  struct Case {
    ExchangeNeed need;
    platform::Millis reply_extension_ms;
    std::vector<Error> unanswered_bid, unanswered_block;
  };
  const Case cases[] = {
      {ExchangeNeed::kRequired, 65000, {Error::kCncFailsToRespondForEnq},
       {Error::kCncFailsToRespondToBlock}},
      {ExchangeNeed::kOptional, 1000, {}, {}},
  };
  // Lets timer `id` run out until the link gives up: the number of times.
  const auto expire_until_given_up = [this](unsigned id) {
    int expiries = 0;
    while (link_.LinkState() != LinkState::kAbort && expiries < 100) {
      link_.OnTimerExpired(id);
      link_.LinkStep();
      ++expiries;
    }
    return expiries;
  };
  for (const Case& c : cases) {
    const bool optional = c.need == ExchangeNeed::kOptional;
    host_.need = c.need;
    host_.errors.clear();
    messages_.Clear();
    link_.StartLink();
    link_.LinkStep();
    EXPECT_EQ(expire_until_given_up(1), 12) << optional;
    EXPECT_EQ(host_.errors, c.unanswered_bid) << optional;
    link_.LinkStep();
    EXPECT_EQ(link_.Status(), LinkStatus::kFailed) << optional;

    host_.errors.clear();
    Linked();
    link_.SubmitHeader('S', 'S', nullptr, 0);
    link_.LinkStep();
    link_.OnTimerExpired(2);
    link_.LinkStep();
    EXPECT_EQ(host_.timers[2], c.reply_extension_ms) << optional;
    EXPECT_EQ(expire_until_given_up(2), 4) << optional;
    EXPECT_EQ(host_.errors, c.unanswered_block) << optional;
    link_.LinkStep();
    EXPECT_EQ(link_.Status(), LinkStatus::kFailed) << optional;

    std::vector<std::string> shown;
    for (const std::vector<Error>* errors : {&c.unanswered_bid, &c.unanswered_block}) {
      for (const Error error : *errors) shown.emplace_back(ErrorMessage(error));
    }
    EXPECT_EQ(messages_.Texts(), shown) << "each error shown once, by the host";
  }
}

TEST_F(LinkUnitTest, BytesOtherThanEnqAreDroppedWhileIdle) {
  const std::uint8_t noise[] = {'x', 0x10, 0x30, 0xFF};
  static_cast<void>(far_->Write(noise, sizeof noise));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(link_.LinkStep());
  EXPECT_EQ(link_.LinkState(), LinkState::kIdle);
  EXPECT_FALSE(link_.LinkStep());
  const std::uint8_t enq = 0x05;
  static_cast<void>(far_->Write(&enq, 1));
  link_.LinkStep();
  EXPECT_EQ(link_.LinkState(), LinkState::kControllerBids);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(LinkUnitTest, BlockThatOverrunsTheBufferIsReportedOnceAndAborted) {
  ControllerSending();
  line_->ClearLog();
  const Bytes bytes(3000, 'a');
  static_cast<void>(far_->Write(bytes.data(), bytes.size()));
  link_.LinkStep();
  EXPECT_EQ(messages_.Texts(),
            std::vector<std::string>{std::string(ErrorMessage(Error::kLinkBufferOverflow))});
  EXPECT_EQ(link_.LinkState(), LinkState::kAbort);
  link_.LinkStep();
  EXPECT_EQ(line_->BytesFrom(platform::End::kPc), (Bytes{0x10, 0x04}));
  EXPECT_EQ(link_.Status(), LinkStatus::kFailed);
  EXPECT_FALSE(link_.BlockReady());
  EXPECT_EQ(messages_.Texts().size(), 1u);
}

TEST_F(LinkUnitTest, ResetLinkClearsCountersAndBlanksTheBlockCounter) {
  // A bid acknowledged after three extensions of its wait, with blocks
  // counted...
  link_.StartLink();
  link_.LinkStep();
  // Each expiry of timer 1 followed by a step adds one to EnqRetries, which makes 3.
  for (int i = 0; i < 3; ++i) {
    link_.OnTimerExpired(1);
    link_.LinkStep();
  }
  // Taking the '0' moves AckChar on to '1', which gives the reset something to undo.
  FarSends({ascii::DLE, '0'});
  for (int i = 0; i < 9; ++i) link_.CountBlock();
  ASSERT_EQ(link_.EnqRetries(), 3);
  ASSERT_EQ(link_.AckChar(), '1');
  link_.ResetLink();
  EXPECT_EQ(link_.EnqRetries(), 0);
  EXPECT_EQ(link_.AckChar(), '0');
  EXPECT_EQ(link_.BlockCount(), 0u);
  EXPECT_EQ(host_.texts[kBlockCountControl], "   ");
  // ... and a reception under way.
  link_.AbortTransfer();
  // The step carries out the abort and brings the link back to idle, where it can hear the
  // controller's bid.
  link_.LinkStep();
  ControllerSending();
  ASSERT_TRUE(link_.Receiving());
  link_.ResetLink();
  EXPECT_FALSE(link_.Receiving());
}

// The link tells the reading ahead when the bytes of each block came, when
// it ended and when it was acknowledged, on the one clock, and plans every
// wait of a reception from it: here for a line that wakes its waiter for
// every piece, so that a wait that sleeps leaves the line alone.
TEST_F(LinkUnitTest, WaitsAreReadAheadFromTheBlocksBefore) {
  platform::ManualClock clock{5000};
  platform::InstallClock(&clock);
  ControllerSending();
  std::array<std::uint8_t, kBlockBufferSize> taken{};
  // Hands the link `bytes` and lets it take them.
  auto arrive = [&](const Bytes& bytes) {
    static_cast<void>(far_->Write(bytes.data(), bytes.size()));
    while (link_.LinkStep()) {
      if (link_.BlockReady()) link_.TakeBlock(taken);
    }
  };
  auto quiet_until = [&] { return link_.NextRead().quiet_until; };
  Bytes full{ascii::STX};
  full.insert(full.end(), kMaxBlockData, 'a');
  full.push_back(ascii::ETX);
  const Bytes check{CheckCharacter(full)};

  arrive({ascii::STX});
  EXPECT_EQ(quiet_until(), 0) << "first block: nothing known, watched";
  clock.Advance(45);
  arrive(Bytes(full.begin() + 1, full.end()));
  arrive(check);
  EXPECT_EQ(quiet_until(), 0) << "between blocks: no answer timed yet";
  clock.Advance(5);
  arrive(Bytes(full.begin(), full.begin() + 10));
  // 505 bytes to come at 45 ms for the 514 of the first block, less the lead.
  EXPECT_EQ(quiet_until(), 5'050'000 + 44'212 - ReadAhead::kLeadUs);
  EXPECT_EQ(link_.NextRead().threshold, 1u) << "the threshold spares a terminal nothing";
  clock.Advance(43);
  arrive(Bytes(full.begin() + 10, full.end() - 5));
  EXPECT_EQ(quiet_until(), 0) << "read after the quiet wait: the end is watched for";
  arrive(Bytes(full.end() - 5, full.end()));
  arrive(check);
  // Acknowledged 48 ms after the one before: the next block is slept
  // through from here for as long.
  EXPECT_EQ(quiet_until(), 5'093'000 + 48'000 - ReadAhead::kLeadUs);
  clock.Advance(40);
  const Bytes short_block{ascii::STX, 'a', ascii::ETX};
  arrive(short_block);
  arrive({CheckCharacter(short_block)});
  EXPECT_EQ(quiet_until(), 0) << "a shorter block: its answer not yet timed";
  EXPECT_TRUE(messages_.Messages().empty());
  platform::InstallClock(nullptr);
}

}  // namespace
}  // namespace tessaly
