#include "link/serial.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "config/error_reports.h"
#include "link/scripted_port.h"
#include "platform/clock.h"
#include "platform/memory_line.h"
#include "support/recording_driver.h"

namespace tessaly {
namespace {

using platform::End;
using platform::MemoryLine;
using platform::Queue;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kTransmitFull = "Link Fail - Transmit Queue is Full";
constexpr const char* kReceiveOverflow = "Link Fail - Receive Queue is Overflow";
constexpr const char* kWriteFails = "WriteFile fails in fXmitBuffer";

// The library's port is the PC end of an in-memory cable.
class SerialOnLine : public ::testing::Test {
 protected:
  void SetUp() override {
    serial_.Attach(line_->OpenEnd(End::kPc));
    far_ = line_->OpenEnd(End::kFar);
  }
  // Detaches the port while every member still exists, before the fixture's members are destroyed.
  void TearDown() override { serial_.Attach(nullptr); }

  void SendFromFar(const std::vector<std::uint8_t>& bytes) {
    // A failed write counts as 0 bytes and so fails the assertion. ASSERT leaves only this helper,
    // so the calling test goes on after a failure here.
    ASSERT_EQ(far_->Write(bytes.data(), bytes.size()).value_or(0), bytes.size());
  }

  test::RecordingDriver driver_;
  std::shared_ptr<MemoryLine> line_ = MemoryLine::Create();
  std::unique_ptr<platform::SerialPort> far_;
  // Must stay declared before serial_, which is built from it; members are constructed in this
  // order and destroyed in reverse.
  ShownErrorReports reports_;
  SerialLine serial_{reports_};
};

// What a write came to: the number of bytes written, or that it failed.
std::optional<std::size_t> Written(const platform::PortResult<std::size_t>& result) {
  // Keeps a failed write apart from one that succeeded with 0 bytes, which is what a write that
  // timed out returns.
  if (!result) return std::nullopt;
  return result.value();
}

TEST_F(SerialOnLine, ReadByteGivesEveryByteValueThenNone) {
  SendFromFar({0x00, 0x41, 0x7F, 0x80, 0x93, 0xFF});
  std::vector<ReceivedByte> read;
  for (int i = 0; i < 6; ++i) read.push_back(serial_.SerialReadByte());
  // The zero byte must arrive as a value, not as "none", and bytes from 0x80 up must not turn
  // negative: 0xFF reads as 255, not -1.
  EXPECT_THAT(read, ElementsAre(0, 0x41, 127, 128, 147, 255));
  EXPECT_EQ(serial_.SerialReadByte(), std::nullopt);
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(SerialOnLine, WriteByteSendsTheLowEightBits) {
  // 0x141 is 0x100 + 0x41, so 0x41 goes out; -1 has all its low bits set and goes out as 0xFF.
  EXPECT_EQ(Written(serial_.SerialWriteByte(0x141, 0)), 1u);
  EXPECT_EQ(Written(serial_.SerialWriteByte(-1, 0)), 1u);
  EXPECT_THAT(line_->BytesFrom(End::kPc), ElementsAre(0x41, 0xFF));
}

TEST_F(SerialOnLine, FailedByteWriteIsSilent) {
  line_->FailWriteFrom(End::kPc, 1);
  // The failure shows only in the result; fXmitBuffer, by contrast, also shows a message when its
  // write fails.
  EXPECT_EQ(Written(serial_.SerialWriteByte('A', 0)), std::nullopt);
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(SerialOnLine, XmitBufferWritesTheWholeBuffer) {
  const std::uint8_t block[] = {0x02, 'O', '1', 0x80, 0x03};
  EXPECT_EQ(Written(serial_.fXmitBuffer(block, sizeof block)), 5u);
  EXPECT_THAT(line_->BytesFrom(End::kPc), ElementsAre(0x02, 'O', '1', 0x80, 0x03));
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

// A line that stops taking bytes holds no write for longer than its time.
TEST_F(SerialOnLine, WritesToAStalledLineWaitOnTheClockAtMostTheirTimeOut) {
  platform::ManualClock clock{0};
  platform::InstallClock(&clock);
  // The line takes two more bytes and then stalls, so the five-byte block gets only 0x02 and 'O'
  // through.
  line_->StopTakingFrom(End::kPc, 2);
  const std::uint8_t block[] = {0x02, 'O', '1', 0x03, 0x4D};
  EXPECT_EQ(Written(serial_.fXmitBuffer(block, sizeof block)), 2u);
  EXPECT_EQ(Written(serial_.SerialWriteMore(block + 2, 3)), 0u);
  EXPECT_EQ(Written(serial_.SerialWriteByte('A', 1000)), 0u);
  // The clock started at 0, so the whole 1000 ms belongs to the byte write; the block write and
  // SerialWriteMore gave up without waiting.
  EXPECT_EQ(clock.NowMs(), 1000);
  // Taken again within the time: written, and no longer waited for.
  clock.Schedule(1500, [this] { line_->ResumeTakingFrom(End::kPc); });
  // The wait could last until 11000, but the line resumes at 1500 and the write ends there.
  EXPECT_EQ(Written(serial_.SerialWriteByte('B', 10000)), 1u);
  EXPECT_EQ(clock.NowMs(), 1500);
  EXPECT_EQ(Written(serial_.SerialWriteMore(block + 2, 3)), 3u);
  // 'A' timed out and never went out; 'B' lies between the two halves of the block because it was
  // written before the rest.
  EXPECT_THAT(line_->BytesFrom(End::kPc), ElementsAre(0x02, 'O', 'B', '1', 0x03, 0x4D));
  EXPECT_THAT(driver_.Messages(), IsEmpty());
  // The clock is a local variable, so it must be uninstalled before the test returns.
  platform::InstallClock(nullptr);
}

// Control bytes go in one write as far as the line takes them, the rest one
// by one, each waiting at most its time.
TEST_F(SerialOnLine, WriteBytesGoInOneWriteAndTheRestEachWithinItsTime) {
  const std::uint8_t ack[] = {0x10, '1'};
  line_->FailWriteFrom(End::kPc, 2);  // a second write would fail
  EXPECT_EQ(Written(serial_.SerialWriteBytes(ack, 0)), 2u);
  EXPECT_THAT(line_->BytesFrom(End::kPc), ElementsAre(0x10, '1'));

  platform::ManualClock clock{0};
  platform::InstallClock(&clock);
  // Clears the failure armed above, so that the next write meets only the stall.
  line_->FailWriteFrom(End::kPc, 0);
  line_->StopTakingFrom(End::kPc, 1);
  // 0x10 is taken at once; '1' then waits its full 1000 ms and is given up, leaving a count of 1.
  EXPECT_EQ(Written(serial_.SerialWriteBytes(ack, 1000)), 1u);
  EXPECT_EQ(clock.NowMs(), 1000);
  line_->FailWriteFrom(End::kPc, 1);
  EXPECT_EQ(Written(serial_.SerialWriteBytes(ack, 1000)), std::nullopt);
  EXPECT_THAT(line_->BytesFrom(End::kPc), ElementsAre(0x10, '1', 0x10));
  EXPECT_THAT(driver_.Messages(), IsEmpty());
  platform::InstallClock(nullptr);
}

TEST_F(SerialOnLine, FailedBlockWriteIsShownAndFails) {
  line_->FailWriteFrom(End::kPc, 1);
  const std::uint8_t block[] = {'A', 'B'};
  EXPECT_EQ(Written(serial_.fXmitBuffer(block, sizeof block)), std::nullopt);
  EXPECT_THAT(driver_.Messages(), ElementsAre(test::ShownMessage{kWriteFails, 0}));
}

// An error is reported only when its condition is the only one the port
// reports, as the port's error word must equal it exactly.
struct ConditionCase {
  const char* name;
  bool receive_overflow;
  bool transmit_full;
  bool byte_waiting;
  bool write_fails;
  std::vector<std::string> read_messages;
  std::vector<std::string> xmit_messages;
};

// Each case runs through both tests below, so a row lists separately what a read and a block write
// must report for the same condition.
class PortConditions : public SerialOnLine, public ::testing::WithParamInterface<ConditionCase> {
 protected:
  void Raise(const ConditionCase& c) {
    if (c.receive_overflow) line_->RaiseReceiveOverflow(End::kPc);
    if (c.transmit_full) line_->RaiseTransmitFull(End::kPc);
    if (c.byte_waiting) SendFromFar({'x'});
    if (c.write_fails) line_->FailWriteFrom(End::kPc, 1);
  }
};

TEST_P(PortConditions, ReadReportsOnlyAnOverflowAloneWhenNoByteCame) {
  const ConditionCase& c = GetParam();
  Raise(c);
  // A waiting byte is returned and the overflow goes unreported; without one the read gives none,
  // whether or not a message is shown.
  EXPECT_EQ(serial_.SerialReadByte(), c.byte_waiting ? ReceivedByte('x') : std::nullopt);
  EXPECT_EQ(driver_.Texts(), c.read_messages);
}

TEST_P(PortConditions, XmitReportsOnlyAFullQueueAloneAndWritesAnyway) {
  const ConditionCase& c = GetParam();
  Raise(c);
  const std::uint8_t block[] = {'A', 'B', 'C'};
  EXPECT_EQ(Written(serial_.fXmitBuffer(block, sizeof block)),
            c.write_fails ? std::nullopt : std::optional<std::size_t>(3));
  // A full queue does not stop the write, so when that write fails too, both messages appear, the
  // full queue first.
  EXPECT_EQ(driver_.Texts(), c.xmit_messages);
}

INSTANTIATE_TEST_SUITE_P(
    , PortConditions,
    ::testing::Values(
        ConditionCase{"none", false, false, false, false, {}, {}},
        ConditionCase{"overflow", true, false, false, false, {kReceiveOverflow}, {}},
        ConditionCase{"full", false, true, false, false, {}, {kTransmitFull}},
        ConditionCase{"both", true, true, false, false, {}, {}},
        ConditionCase{"overflowWithByte", true, false, true, false, {}, {}},
        ConditionCase{"fullThenWriteFails", false, true, false, true, {}, {kTransmitFull, kWriteFails}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialWithoutPort, WritesFailReadsAndPurgesFindNothing) {
  test::RecordingDriver driver;
  ShownErrorReports reports;
  SerialLine serial_{reports};
  const std::uint8_t block[] = {'A'};
  EXPECT_EQ(Written(serial_.SerialWriteByte('A', 0)), std::nullopt);
  EXPECT_EQ(serial_.SerialReadByte(), std::nullopt);
  // With no port attached, a purge has nothing to discard and counts as a success, unlike a write.
  EXPECT_TRUE(serial_.PurgeQueue(1).ok());
  EXPECT_TRUE(serial_.PurgeQueue(0).ok());
  EXPECT_TRUE(serial_.PurgeQueues().ok());
  EXPECT_THAT(driver.Messages(), IsEmpty());
  EXPECT_EQ(Written(serial_.fXmitBuffer(block, sizeof block)), std::nullopt);
  // Of all the calls here only the block write shows a message; the byte write failed silently.
  EXPECT_THAT(driver.Texts(), ElementsAre(kWriteFails));
}

// Purges on a port that reports queued counts and fails purges on request.
struct PurgeCase {
  const char* name;
  // Zero selects the output queue and any other value the input queue, hence the case with 7.
  int which;  // argument of PurgeQueue; -1 for PurgeQueues
  std::size_t input_queued;
  std::size_t output_queued;
  bool input_fails;
  bool output_fails;
  // Purges attempted, in order, including those that failed.
  std::vector<Queue> purged;
  bool fails;
};

class Purges : public ::testing::TestWithParam<PurgeCase> {
 protected:
  void TearDown() override { serial_.Attach(nullptr); }
  // The test reads the purges back from here after the port has run, so it must outlive the port;
  // TearDown detaches that first.
  test::PortScript script_;
  ShownErrorReports reports_;
  SerialLine serial_{reports_};
};

// The empty-queue cases are scripted to fail a purge, so their success shows that none was
// attempted.
TEST_P(Purges, DiscardOnlyQueuesThatHoldBytes) {
  const PurgeCase& c = GetParam();
  script_.status.input_queued = c.input_queued;
  script_.status.output_queued = c.output_queued;
  script_.input_purge_fails = c.input_fails;
  script_.output_purge_fails = c.output_fails;
  serial_.Attach(std::make_unique<test::ScriptedPort>(script_));
  EXPECT_EQ(!(c.which < 0 ? serial_.PurgeQueues() : serial_.PurgeQueue(c.which)).ok(), c.fails);
  EXPECT_EQ(script_.purged, c.purged);
}

constexpr Queue kIn = Queue::kInput;
constexpr Queue kOut = Queue::kOutput;

// PurgeQueues purges output before input and returns the result of the last purge made. With 3
// bytes in and 2 out, a failed output purge is masked by the input purge that succeeds; with no
// input queued, the output purge is the last and its failure is returned.
INSTANTIATE_TEST_SUITE_P(
    , Purges,
    ::testing::Values(
        PurgeCase{"inputEmpty", 1, 0, 4, true, true, {}, false},
        PurgeCase{"inputHeld", 1, 3, 0, false, false, {kIn}, false},
        PurgeCase{"inputAnyNonZero", 7, 3, 0, true, false, {kIn}, true},
        PurgeCase{"outputEmpty", 0, 5, 0, true, true, {}, false},
        PurgeCase{"outputHeld", 0, 0, 2, false, false, {kOut}, false},
        PurgeCase{"outputFails", 0, 0, 2, false, true, {kOut}, true},
        PurgeCase{"bothEmpty", -1, 0, 0, true, true, {}, false},
        PurgeCase{"bothHeldOutputFirst", -1, 3, 2, false, false, {kOut, kIn}, false},
        PurgeCase{"lastPurgeDecides", -1, 3, 2, false, true, {kOut, kIn}, false},
        PurgeCase{"inputPurgeFails", -1, 3, 2, true, false, {kOut, kIn}, true},
        PurgeCase{"onlyOutputHeldFails", -1, 0, 2, true, true, {kOut}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct DelayCase {
  const char* name;
  double scale;
  unsigned ms;
  platform::Millis elapsed;
};

class DelayOnClock : public ::testing::TestWithParam<DelayCase> {
 protected:
  void SetUp() override { platform::InstallClock(&clock_); }
  void TearDown() override { platform::InstallClock(nullptr); }
  // Starts away from zero, so the test compares the time elapsed, not the clock's reading.
  platform::ManualClock clock_{5000};
};

TEST_P(DelayOnClock, SleepsExactlyTheScaledTime) {
  const DelayCase& c = GetParam();
  platform::TimeScale scale;
  scale.Set(c.scale);
  platform::Delay(scale, c.ms);
  EXPECT_EQ(clock_.NowMs() - 5000, c.elapsed);
}

// The scale multiplies the delay: 1000 ms at 0.01 takes 10, and 1500 ms at 2.0 takes 3000.
INSTANTIATE_TEST_SUITE_P(, DelayOnClock,
                         ::testing::Values(DelayCase{"zero", 1.0, 0, 0},
                                           DelayCase{"oneSecond", 1.0, 1000, 1000},
                                           DelayCase{"threeSeconds", 1.0, 3000, 3000},
                                           DelayCase{"scaledDown", 0.01, 1000, 10},
                                           DelayCase{"scaledUp", 2.0, 1500, 3000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
