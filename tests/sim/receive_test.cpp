// The controller taking what the PC sends: bids, blocks, checks, the orders
// that follow EOT, and the faults it commits while receiving.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace tessaly::sim {
namespace {

// Tests send frames as the PC and compare each reply, then look into the store to see what was
// kept. An accepted bid gets ACK0, the header ACK1, and the digit alternates with each block taken
// after that. Data are gathered during the exchange and reach their file only at EOT, so a test
// that leaves out EOT finds nothing stored. Later tests run the same short program against one
// fault at a time.
class ReceiveTest : public SimTest {};

TEST_F(ReceiveTest, BidIsAnsweredWithAck0) {
  Start();
  EXPECT_EQ(Send(Bytes{0x05}), (Bytes{0x10, 0x30}));
}

TEST_F(ReceiveTest, WorkedExampleStoresTheProgramAsSent) {
  Start();
  EXPECT_EQ(Send(Bytes{0x05}), (Bytes{0x10, 0x30}));
  // The bytes after SOH cancel out under XOR, so the check is 00: a zero there is a valid check
  // and not a missing one.
  EXPECT_EQ(Send(Bytes{0x01, 0x53, 0x4E, 0x50, 0x02, 0x4F, 0x31, 0x32, 0x03, 0x00}),
            (Bytes{0x10, 0x31}));
  EXPECT_EQ(Send(Bytes{0x02, 0x4F, 0x31, 0x32, 0x0D, 0x0A, 0x03, 0x48}), (Bytes{0x10, 0x30}));
  EXPECT_FALSE(store_.Exists("programs/O12"));  // nothing is kept before EOT
  // EOT gets no reply, so the stored file is the only sign that the program was taken.
  EXPECT_EQ(Send(Bytes{0x04}), Bytes{});
  EXPECT_EQ(store_.Read("programs/O12"), "O12\r\n");
  EXPECT_TRUE(controller_->IsIdle());
}

TEST_F(ReceiveTest, BadCheckIsAnsweredNakDelAndTheRepeatIsTaken) {
  Start();
  Send(kEnq);
  Bytes bad = PcHeader('S', 'P', "O7");
  // One flipped bit in the check alone leaves the header readable, so the refusal can only come
  // from the check.
  bad.back() ^= 0x20;
  EXPECT_EQ(Send(bad), (Bytes{0x15, 0x7F}));
  EXPECT_EQ(Send(PcHeader('S', 'P', "O7")), kAck1);  // the digit did not move on
  // The digits go on as if the bad header had never come: ACK0 for the bid, ACK1 for the good
  // header, ACK0 for the data.
  EXPECT_EQ(Send(PcData("G0")), kAck0);
  Send(kEot);
  EXPECT_EQ(store_.Read("programs/O7"), "G0");
}

TEST_F(ReceiveTest, PacedInputIsTakenOneBytePerTenBitTimes) {
  Options options;
  options.pace_in_baud = 1000;  // 10 ms a byte
  Start(options);
  EXPECT_EQ(Send(kEnq), kAck0);  // a quiet line takes its first byte at once
  // The pause lets the time of the ENQ run out, so the header's first byte is again taken at once.
  After(50);
  const Bytes header = PcHeader('S', 'P', "O1");
  EXPECT_EQ(Send(header), Bytes{});
  // With the first byte taken at 0, the last of n bytes is taken at 10 * (n - 1) ms. This header
  // has 9 bytes, so its reply is due at 80 ms and not at 90.
  const int check_at = 10 * static_cast<int>(header.size() - 1);
  EXPECT_EQ(After(check_at - 1), Bytes{});
  EXPECT_EQ(After(1), kAck1);  // once the check character is in
}

TEST_F(ReceiveTest, ProgramLargerThanTheMemoryIsRefusedAndNotKept) {
  Options options;
  options.memory_capacity = 10;
  Start(options);
  store_.Write("programs/O1", "OLD\r\n");  // replaced, so its 5 bytes count as free
  const Bytes replies = PcTransmits({PcHeader('S', 'P', "O2"), PcData("123")});
  EXPECT_EQ(replies, kAck0 + kAck1 + kAck0);  // 3 of the 5 bytes left fit
  EXPECT_EQ(store_.Read("programs/O2"), "123");
  Send(kEnq);
  EXPECT_EQ(Send(PcHeader('S', 'P', "O1")), kAck1);
  EXPECT_EQ(Send(PcData("1234567")), kAck0);  // the 10 less O2's 3: O1's own 5 are free
  // The refusal comes on the block that goes over the limit, not on the header, because the header
  // does not carry the size. The seven bytes already acknowledged are dropped with it.
  EXPECT_EQ(Send(PcData("8")), (Bytes{0x10, 0x04}));  // the eighth byte does not fit
  EXPECT_EQ(Send(kEot), Bytes{});
  // The old program must still be there, so it may not be deleted or overwritten before the new
  // one is complete.
  EXPECT_EQ(store_.Read("programs/O1"), "OLD\r\n");
}

TEST_F(ReceiveTest, DataAreKeptByOperationUnderTheHeaderName) {
  const struct {
    char operation;
    const char* name;
    const char* file;
  } cases[] = {
      {'P', "O0042", "programs/O0042"},
      {'S', "S0042", "setup/S0042"},
      {'J', "J0012", "schedules/J0012"},
      {'L', "", "mail/0001.txt"},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // NUL, DLE and EOT inside a block are data and must not end the exchange. The explicit length
    // is needed because the text would otherwise stop at the NUL.
    const Bytes replies = PcTransmits({PcHeader('S', c.operation, c.name), PcData("AB\r\n"),
                                       PcData(std::string_view("\0\x10\x04", 3))});
    EXPECT_EQ(replies, kAck0 + kAck1 + kAck0 + kAck1);
    // The two blocks are joined with nothing between them: 4 and 3 bytes make 7.
    EXPECT_EQ(store_.Read(c.file), std::string("AB\r\n\0\x10\x04", 7));
  }
}

TEST_F(ReceiveTest, AReceivedScheduleBecomesTheOneHandedOut) {
  Start();
  PcTransmits({PcHeader('S', 'J', "J0042"), PcData("SNJ0042\n")});
  EXPECT_EQ(store_.Read("schedule.dat"), "SNJ0042\n");
  // A name that is refused must not reach schedule.dat either, although that file's own name does
  // not depend on it.
  PcTransmits({PcHeader('S', 'J', "../J1"), PcData("SNJ0001\n")});
  EXPECT_EQ(store_.Read("schedule.dat"), "SNJ0042\n");
}

// Mail has no name in its header, so the file number is all that keeps the second from replacing
// the first.
TEST_F(ReceiveTest, EachMailIsKeptInAFileOfItsOwn) {
  Start();
  PcTransmits({PcHeader('S', 'L', ""), PcData("first")});
  PcTransmits({PcHeader('S', 'L', ""), PcData("second")});
  EXPECT_EQ(store_.Read("mail/0001.txt"), "first");
  EXPECT_EQ(store_.Read("mail/0002.txt"), "second");
}

TEST_F(ReceiveTest, NameThatLeavesTheStoreKeepsNothing) {
  Start();
  PcTransmits({PcHeader('S', 'P', "../O1"), PcData("x")});
  // Seen from programs/, "../O1" is this path in the store's root. The next line makes sure the
  // name was not merely trimmed to O1 and stored.
  EXPECT_FALSE(store_.Exists("O1"));
  EXPECT_FALSE(store_.Exists("programs/O1"));
}

// The program's name comes in the data block and the header's name stays empty. The setup goes
// too, found by the same number: O0042 takes S0042 with it.
TEST_F(ReceiveTest, DeleteOrderRemovesTheProgramAndItsSetup) {
  Start();
  store_.Write("programs/O0042", "O0042\n");
  store_.Write("setup/S0042", "setup\n");
  store_.Write("programs/O0043", "O0043\n");
  EXPECT_EQ(PcTransmits({PcHeader('D', 'P', ""), PcData("O0042")}), kAck0 + kAck1 + kAck0);
  EXPECT_FALSE(store_.Exists("programs/O0042"));
  EXPECT_FALSE(store_.Exists("setup/S0042"));
  EXPECT_TRUE(store_.Exists("programs/O0043"));
}

TEST_F(ReceiveTest, DleEotAbortsTheExchangeAndKeepsNothing) {
  Start();
  Send(kEnq);
  Send(PcHeader('S', 'P', "O5"));
  Send(PcData("G0"));
  EXPECT_EQ(Send(kDleEot), Bytes{});
  EXPECT_TRUE(controller_->IsIdle());
  // A late EOT would store the program if the abort had kept the data already taken.
  EXPECT_EQ(Send(kEot), Bytes{});
  EXPECT_FALSE(store_.Exists("programs/O5"));
  EXPECT_EQ(Send(kEnq), kAck0);  // ready for the next bid
}

TEST_F(ReceiveTest, SilenceOfThePcEndsTheExchange) {
  Options options;
  options.timeout_ms = 10000;
  Start(options);
  Send(kEnq);
  Send(PcHeader('S', 'P', "O5"));
  // The time runs from the PC's last byte, and the two steps pin the limit to the millisecond.
  After(9999);
  EXPECT_FALSE(controller_->IsIdle());
  After(1);
  EXPECT_TRUE(controller_->IsIdle());
  // Data and EOT that arrive after the time-out belong to no exchange, so they must not complete
  // the program begun before it.
  Send(PcData("G0"));
  Send(kEot);
  EXPECT_FALSE(store_.Exists("programs/O5"));
}

// A program sent as header, one data block and EOT, against one fault.
struct ReceiveFaultCase {
  const char* name;
  Fault fault;
  // Steps are sent in order, and an empty second part means the controller must stay silent.
  std::vector<std::pair<Bytes, Bytes>> script;  // what the PC sends, what it gets
  // Says whether programs/O1 exists after the last step, so a fault that leaves the program
  // incomplete must also leave no file.
  bool kept;
};

class ReceiveFaultTest : public SimTest, public ::testing::WithParamInterface<ReceiveFaultCase> {};

TEST_P(ReceiveFaultTest, ControllerRepliesAsTheFaultSays) {
  Options options;
  options.faults = {GetParam().fault};
  Start(options);
  for (const auto& [sent, expected] : GetParam().script) {
    EXPECT_EQ(Send(sent), expected);
  }
  EXPECT_EQ(store_.Exists("programs/O1"), GetParam().kept);
}

// The header counts as block 0 and the data as block 1, which is what the block numbers in the
// faults below refer to.
const Bytes kHeader = PcHeader('S', 'P', "O1");
const Bytes kData = PcData("G1");

// A count belongs to each block: with every block and a count of 1, header and data are both
// refused once and then taken. A fault that has used up its count is over, so the repeated block
// gets the digit it would have had anyway. With the wrong digit the header gets ACK0 again, and
// the script lets the PC abort with DLE EOT.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveFaultTest,
    ::testing::Values(
        ReceiveFaultCase{"NakDataTwice",
                         {FaultKind::kNakBlock, 1, 2},
                         {{kEnq, kAck0},
                          {kHeader, kAck1},
                          {kData, kNakDel},
                          {kData, kNakDel},
                          {kData, kAck0},
                          {kEot, {}}},
                         true},
        ReceiveFaultCase{
            "NakHeaderOnce",
            {FaultKind::kNakBlock, 0, 1},
            {{kEnq, kAck0}, {kHeader, kNakDel}, {kHeader, kAck1}, {kData, kAck0}, {kEot, {}}},
            true},
        ReceiveFaultCase{"NakEveryBlockOnce",
                         {FaultKind::kNakBlock, kEveryBlock, 1},
                         {{kEnq, kAck0},
                          {kHeader, kNakDel},
                          {kHeader, kAck1},
                          {kData, kNakDel},
                          {kData, kAck0},
                          {kEot, {}}},
                         true},
        ReceiveFaultCase{"IgnoreEnq", {FaultKind::kIgnoreEnq}, {{kEnq, {}}, {kHeader, {}}}, false},
        ReceiveFaultCase{"RefuseData",
                         {FaultKind::kRefuseBlock, 1},
                         {{kEnq, kAck0}, {kHeader, kAck1}, {kData, kDleEot}, {kEot, {}}},
                         false},
        ReceiveFaultCase{"WrongDigitOnHeader",
                         {FaultKind::kWrongDigit, 0},
                         {{kEnq, kAck0}, {kHeader, kAck0}, {kDleEot, {}}},
                         false},
        ReceiveFaultCase{"SilentOnData",
                         {FaultKind::kSilentOnBlock, 1},
                         {{kEnq, kAck0}, {kHeader, kAck1}, {kData, {}}, {kEot, {}}},
                         false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiveTest, FaultNamedForAnExchangeSparesTheOthers) {
  Options options;
  // Exchanges are counted from 1 and each bid counts, even one that gets no reply. If the ignored
  // bid were left out, the NAK meant for exchange 3 would not come in the third one here.
  options.faults = {Fault{FaultKind::kIgnoreEnq, kEveryBlock, 1, 0, 1},
                    Fault{FaultKind::kNakBlock, 0, 1, 0, 3}};
  Start(options);
  EXPECT_EQ(Send(kEnq), Bytes{});                                   // exchange 1
  // This exchange has the same header and data as the third and no fault, which shows that the NAK
  // waits for its own exchange.
  EXPECT_EQ(PcTransmits({kHeader, kData}), kAck0 + kAck1 + kAck0);  // exchange 2
  EXPECT_EQ(Send(kEnq), kAck0);                                     // exchange 3
  EXPECT_EQ(Send(kHeader), kNakDel);
  EXPECT_EQ(controller_->ExchangeCount(), 3);
}

}  // namespace
}  // namespace tessaly::sim
