// The controller answering requests: its bid, its blocks and their checks,
// the directory listing, missing items, and the faults it commits while
// sending.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace tessaly::sim {
namespace {

// Each test puts files in the store, sends a request as a finished exchange and then plays the PC
// while the controller sends its answer. The controller bids with ENQ DEL once the answer delay
// has passed, and each acknowledgement it accepts releases the next block, or EOT DEL after the
// last one. Request must therefore come before TakeAnswer, which reads from the bid to the end.
// Tests about faults, pacing or silence send the acknowledgements by hand, because TakeAnswer
// accepts only a well-formed answer.
class AnswerTest : public SimTest {
 protected:
  // The PC's request as one exchange; the controller's answer has not begun.
  void Request(char operation, std::string_view name) {
    // Two replies are due, ACK0 for the bid and ACK1 for the header, so a request that was not
    // accepted shows here and not later as a missing answer. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(PcTransmits({PcHeader('R', operation, name)}), kAck0 + kAck1);
  }

  // Plays the PC through the answer: waits for the bid, acknowledges every
  // block with the digit due, and gives the data of all blocks. Fails the
  // test on anything else.
  std::string TakeAnswer() {
    // 200 ms is the answer delay when a test sets no other, so a test that changes the delay can't
    // use this helper as it is.
    Bytes bytes = After(200);
    EXPECT_EQ(bytes, kEnqDel);
    std::string data;
    char digit = '0';
    // The limit turns an answer without EOT into a failure instead of an endless loop. A listing
    // or file cut into 100 blocks or more would need a higher one.
    for (int blocks = 0; blocks < 100; ++blocks) {
      // The first ACK0 answers the bid and brings block 0. From then on the acknowledgement of one
      // block is also the call for the next, so the digits run 0, 1, 0, 1.
      bytes = Send(Bytes{0x10, static_cast<std::uint8_t>(digit)});
      digit = digit == '0' ? '1' : '0';
      if (bytes == kEotDel) return data;
      EXPECT_GE(bytes.size(), 3u);
      // EXPECT_GE lets the test run on, so this return is what keeps the indexing and the
      // iterators below inside the bytes.
      if (bytes.size() < 3) return data;
      EXPECT_EQ(bytes.front(), 0x02);
      EXPECT_EQ(bytes[bytes.size() - 2], 0x03);
      // The last byte is taken off and worked out again, so data and check must agree whatever the
      // block holds.
      EXPECT_EQ(WithCheck(Bytes(bytes.begin(), bytes.end() - 1)), bytes);
      // STX in front and the ending and check behind are framing and stay out of the data.
      data.append(bytes.begin() + 1, bytes.end() - 2);
    }
    ADD_FAILURE() << "the answer does not end";
    return data;
  }

  // O0002 is written first, so a listing that starts with O0001 shows that the order comes from
  // the names and not from the writing. Together the files hold 36 bytes, which the free memory in
  // the listings depends on.
  void StoreTwoPrograms() {
    store_.Write("programs/O0002", "O0002 (PANEL)\r\nM30\r\n");  // 20 bytes
    store_.Write("programs/O0001", "O0001(DOOR)\nG00\n");        // 16 bytes
  }
};

TEST_F(AnswerTest, DirectoryRequestGetsTheListingInOneBlock) {
  Start();
  StoreTwoPrograms();
  EXPECT_EQ(Send(Bytes{0x05}), (Bytes{0x10, 0x30}));
  // The header is spelled out, so the frame is tested without PcHeader. Its check is the XOR of
  // all bytes after the first: 52, 4E, 44, 02 and 03 give 59.
  EXPECT_EQ(Send(Bytes{0x01, 0x52, 0x4E, 0x44, 0x02, 0x03, 0x59}), (Bytes{0x10, 0x31}));
  EXPECT_EQ(Send(Bytes{0x04}), Bytes{});
  // Silence at 199 ms and the bid one millisecond later pin the delay exactly.
  EXPECT_EQ(After(199), Bytes{});
  EXPECT_EQ(After(1), (Bytes{0x05, 0x7F}));
  // Two programs leave 98 of 100 places, and their 36 bytes leave 31964 of 32000. The sizes at the
  // line ends count whole files, not only the first line.
  const std::string listing = "0002\n0098\n00000000\n00031964\n%O0001(DOOR)16\nO0002(PANEL)20\n%";
  EXPECT_EQ(Send(Bytes{0x10, 0x30}), WithCheck(Bytes{0x02} + B(listing) + Bytes{0x03}));
  EXPECT_EQ(Send(Bytes{0x10, 0x31}), (Bytes{0x04, 0x7F}));
  EXPECT_TRUE(controller_->IsIdle());
}

// The listing is 56 bytes long, so blocks of 16 cut it in the middle of lines. With room for one
// program and two stored, the free places read 0000 and not a negative number, and the forced
// memory text appears as given, without padding.
TEST_F(AnswerTest, DirectoryCutIntoBlocksJoinsToTheListing) {
  Options options;
  options.block_size = 16;
  options.program_capacity = 1;
  options.memory_remaining_text = "-5536";
  Start(options);
  StoreTwoPrograms();
  Request('D', "");
  EXPECT_EQ(TakeAnswer(), "0002\n0000\n00000000\n-5536\n%O0001(DOOR)16\nO0002(PANEL)20\n%");
}

TEST_F(AnswerTest, ItemRequestsAreAnsweredFromTheirFiles) {
  const struct {
    char operation;
    const char* name;
    const char* file;
  } cases[] = {
      {'P', "O0042", "programs/O0042"},
      {'S', "S0042", "setup/S0042"},
      {'J', "", "schedule.dat"},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // CR LF and the closing 0x1A must come back untouched: the controller sends the file's bytes
    // and not its lines.
    const std::string text = std::string(c.file) + "\r\n" + std::string(300, 'x') + '\x1a';
    store_.Write(c.file, text);
    Request(c.operation, c.name);
    EXPECT_EQ(TakeAnswer(), text);
  }
}

// Each LF goes out as CR LF, or the text stops after 9 bytes: seven of the name, the LF and the S.
// Reading the file again shows that the fault works on a copy and leaves the store as it was.
TEST_F(AnswerTest, ScheduleFaultsChangeOnlyTheTextSent) {
  const struct {
    FaultKind kind;
    int count;
    const char* sent;
  } cases[] = {
      {FaultKind::kCrLfLines, 1, "SNJ0042\r\nST0\r\nCD%"},
      {FaultKind::kShortAnswer, 9, "SNJ0042\nS"},
  };
  for (const auto& c : cases) {
    Options options;
    options.faults = {Fault{c.kind, kEveryBlock, c.count, 0, kEveryExchange}};
    Start(options);
    store_.Write("schedule.dat", "SNJ0042\nST0\nCD%");
    Request('J', "");
    EXPECT_EQ(TakeAnswer(), c.sent);
    EXPECT_EQ(store_.Read("schedule.dat"), "SNJ0042\nST0\nCD%");
  }
}

TEST_F(AnswerTest, AGivenScheduleIsHandedOutUntilOneIsReceived) {
  test_support::TempDir given;
  given.Write("mine.dat", "SNJ0007\n");
  Options options;
  // The file lies in a directory of its own and nothing is written to schedule.dat, so the text
  // sent can only come from this option.
  options.schedule_file = given.path() + "mine.dat";
  Start(options);
  Request('J', "");
  EXPECT_EQ(TakeAnswer(), "SNJ0007\n");
}

// Five bytes in blocks of two make 2, 2 and 1. An acknowledgement with the wrong digit neither
// repeats a block nor moves on, so the ACK1 after it still brings block 1.
TEST_F(AnswerTest, ProgramGoesOutInBlocksOfTheGivenSize) {
  Options options;
  options.block_size = 2;
  Start(options);
  store_.Write("programs/O12", "O12\r\n");
  Request('P', "O12");
  EXPECT_EQ(After(200), kEnqDel);
  EXPECT_EQ(Send(kAck0), (Bytes{0x02, 0x4F, 0x31, 0x03, 0x7D}));
  EXPECT_EQ(Send(kAck0), Bytes{});  // not the digit due: still waiting
  EXPECT_EQ(Send(kAck1), (Bytes{0x02, 0x32, 0x0D, 0x03, 0x3C}));
  EXPECT_EQ(Send(kAck0), (Bytes{0x02, 0x0A, 0x03, 0x09}));
  EXPECT_EQ(Send(kAck1), kEotDel);
}

TEST_F(AnswerTest, MissingItemIsAnsweredAsConfigured) {
  Start();
  Request('P', "O99");
  EXPECT_EQ(After(200), kEnqDel);
  // EOT follows the bid without a block between them, which is how the PC learns that the item
  // does not exist.
  EXPECT_EQ(Send(kAck0), kEotDel);

  Options options;
  options.missing = MissingItem::kNoAnswer;
  Start(options);
  Request('P', "O99");
  // The wait is far longer than the answer delay, so the silence is the answer itself and not a
  // late bid.
  EXPECT_EQ(After(10000), Bytes{});
  EXPECT_TRUE(controller_->IsIdle());
}

TEST_F(AnswerTest, DleEotFromThePcEndsTheAnswer) {
  Start();
  store_.Write("programs/O12", "O12\r\n");
  Request('P', "O12");
  EXPECT_EQ(After(200), kEnqDel);
  EXPECT_EQ(Send(kDleEot), Bytes{});
  // An ACK0 that would have brought block 0 now brings nothing: the answer is dropped, not paused.
  EXPECT_EQ(Send(kAck0), Bytes{});
  EXPECT_TRUE(controller_->IsIdle());
}

TEST_F(AnswerTest, AnswerIsDroppedWhenThePcFallsSilent) {
  Start();
  store_.Write("programs/O12", "O12\r\n");
  Request('P', "O12");
  EXPECT_EQ(After(200), kEnqDel);
  After(10000);
  EXPECT_TRUE(controller_->IsIdle());
  EXPECT_EQ(Send(kAck0), Bytes{});
  // A new bid is taken at once, so the dropped answer leaves nothing behind that blocks the next
  // exchange.
  EXPECT_EQ(Send(kEnq), kAck0);
}

// The program O12 (O, 1, 2, CR, LF) in blocks of two bytes, taken by a PC
// that acknowledges ACK0, ACK1, ACK0, ACK1 whatever comes.
struct AnswerFaultCase {
  // It becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<Fault> faults;
  Bytes answer;  // everything the controller writes after the request
};

class AnswerFaultTest : public AnswerTest, public ::testing::WithParamInterface<AnswerFaultCase> {};

TEST_P(AnswerFaultTest, AnswerCarriesTheFault) {
  Options options;
  options.block_size = 2;
  options.faults = GetParam().faults;
  Start(options);
  store_.Write("programs/O12", "O12\r\n");
  Request('P', "O12");
  // The bid is collected with the rest and not checked here, because some faults change it or
  // leave it out.
  Bytes answer = After(200);
  for (const Bytes& ack : {kAck0, kAck1, kAck0, kAck1}) answer = answer + Send(ack);
  EXPECT_EQ(answer, GetParam().answer);
  // This holds for the silent faults too: after one the controller has ended the exchange and is
  // not waiting for the PC.
  EXPECT_TRUE(controller_->IsIdle());
}

// The checks follow from the bytes: 4F XOR 31 XOR 03 is 7D. With ETB, 17, in place of ETX the same
// data give 69, so the ETB case needs checks of its own.
const Bytes kBlock0{0x02, 0x4F, 0x31, 0x03, 0x7D};
const Bytes kBlock1{0x02, 0x32, 0x0D, 0x03, 0x3C};
const Bytes kBlock2{0x02, 0x0A, 0x03, 0x09};

// After the kind come the block, a count and a byte value. For the faults inside a block the count
// is in bytes: a cut after 2 leaves STX and one data byte, while a run-on of 3 adds three X after
// the data and no ending. A wrong check on block 1 does not stop the answer, since this PC
// acknowledges whatever comes.
INSTANTIATE_TEST_SUITE_P(
    Faults, AnswerFaultTest,
    ::testing::Values(AnswerFaultCase{"None", {}, kEnqDel + kBlock0 + kBlock1 + kBlock2 + kEotDel},
                      AnswerFaultCase{"NoAnswer", {{FaultKind::kNoAnswer}}, {}},
                      AnswerFaultCase{"NoBlock", {{FaultKind::kNoBlock}}, kEnqDel + kEotDel},
                      AnswerFaultCase{"EtbOnEveryBlock",
                                      {{FaultKind::kEtbEnding}},
                                      kEnqDel + Bytes{0x02, 0x4F, 0x31, 0x17, 0x69} +
                                          Bytes{0x02, 0x32, 0x0D, 0x17, 0x28} +
                                          Bytes{0x02, 0x0A, 0x17, 0x1D} + kEotDel},
                      AnswerFaultCase{"WrongCheckOnBlock1",
                                      {{FaultKind::kWrongCheck, 1}},
                                      kEnqDel + kBlock0 + Bytes{0x02, 0x32, 0x0D, 0x03, 0x3D} +
                                          kBlock2 + kEotDel},
                      AnswerFaultCase{"SilentInsideBlock1",
                                      {{FaultKind::kSilentInsideBlock, 1, 2}},
                                      kEnqDel + kBlock0 + Bytes{0x02, 0x32}},
                      AnswerFaultCase{"EotInsideBlock1",
                                      {{FaultKind::kEotInsideBlock, 1, 2}},
                                      kEnqDel + kBlock0 + Bytes{0x02, 0x32, 0x04, 0x7F}},
                      AnswerFaultCase{"RunOnBlock0",
                                      {{FaultKind::kRunOnBlock, 0, 3}},
                                      kEnqDel + Bytes{0x02, 0x4F, 0x31, 'X', 'X', 'X'}},
                      AnswerFaultCase{"SilentBeforeCheckOfBlock0",
                                      {{FaultKind::kSilentBeforeCheck, 0}},
                                      kEnqDel + Bytes{0x02, 0x4F, 0x31, 0x03}},
                      AnswerFaultCase{"NoDelAfterEnq",
                                      {{FaultKind::kNoDelAfterEnq}},
                                      Bytes{0x05} + kBlock0 + kBlock1 + kBlock2 + kEotDel},
                      AnswerFaultCase{"OtherByteAfterEnq",
                                      {{FaultKind::kByteAfterEnq, kEveryBlock, 1, 0x41}},
                                      Bytes{0x05, 0x41} + kBlock0 + kBlock1 + kBlock2 + kEotDel},
                      AnswerFaultCase{"OtherByteAfterEot",
                                      {{FaultKind::kByteAfterEot, kEveryBlock, 1, 0x20}},
                                      kEnqDel + kBlock0 + kBlock1 + kBlock2 + Bytes{0x04, 0x20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnswerTest, PacedBytesLeaveOnePerTenBitTimes) {
  Options options;
  options.pace_baud = 1000;  // 10 ms a byte
  Start(options);
  store_.Write("programs/O12", "O12\r\n");
  EXPECT_EQ(Send(kEnq), Bytes{0x10});
  EXPECT_EQ(After(9), Bytes{});
  EXPECT_EQ(After(1), Bytes{0x30});
  EXPECT_EQ(Send(PcHeader('R', 'P', "O12")), Bytes{});  // the line is busy until 20
  EXPECT_EQ(After(10), Bytes{0x10});
  EXPECT_EQ(After(10), Bytes{0x31});
  Send(kEot);
  // Cleared after the EOT, the log starts with the controller's ENQ, which the times below are
  // measured from.
  line_->ClearLog();
  EXPECT_EQ(After(200), Bytes{0x05});
  EXPECT_EQ(After(10), Bytes{0x7F});
  Send(kAck0);
  After(100);
  std::vector<platform::Millis> times;
  for (const platform::WireByte& wire : line_->Log()) {
    // The PC's ACK0 is in the same log and must not count as a byte of the answer.
    if (wire.from == platform::End::kFar) times.push_back(wire.at - line_->Log().front().at);
  }
  // ENQ, DEL, then the block, each byte when the one before has left.
  EXPECT_EQ(times, (std::vector<platform::Millis>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

TEST_F(AnswerTest, PcTimeOutStartsWhenTheLastPacedByteIsOut) {
  const std::string program(kMaxBlockData, 'G');
  Options options;
  options.pace_baud = 1000;
  options.block_size = kMaxBlockData;
  options.timeout_ms = 10000;
  Start(options);
  store_.Write("programs/O1", program);
  Send(kEnq);
  After(10);
  Send(PcHeader('R', 'P', "O1"));
  After(10);
  Send(kEot);
  After(200 + 10);  // ENQ DEL
  Send(kAck0);
  const Bytes block = After(1023 * 10);  // STX, 1020 bytes, ETX, check
  EXPECT_EQ(block, WithCheck(Bytes{0x02} + B(program) + Bytes{0x03}));
  // The block takes 10.23 s to send, longer than the whole time-out. Counted from its first byte,
  // the time would have run out before the PC could answer. Counted from its last, 9 s are still
  // within it.
  After(9000);  // more than 10 s after the block began, less after it ended
  const Bytes end = Send(kAck1);
  EXPECT_EQ(end + After(20), kEotDel);
}

// Bytes of the same millisecond stay in the order they crossed the line, the PC's ENQ before its
// reply. DLE EOT is logged like the rest although nothing answers it.
TEST_F(AnswerTest, LogHoldsEveryByteWithItsTimeAndDirection) {
  Start();
  Send(kEnq);
  After(5);
  Send(kDleEot);
  EXPECT_EQ(controller_->Log(), (std::vector<LoggedByte>{{0, Direction::kPcToCnc, 0x05},
                                                         {0, Direction::kCncToPc, 0x10},
                                                         {0, Direction::kCncToPc, 0x30},
                                                         {5, Direction::kPcToCnc, 0x10},
                                                         {5, Direction::kPcToCnc, 0x04}}));
}

}  // namespace
}  // namespace tessaly::sim
