// The communication dialog's phase loops driving the link against the
// simulated controller, on the manual clock, with the bytes on the wire as
// the oracle.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/error_table.h"
#include "platform/ui/automation.h"
#include "support/error_texts.h"
#include "support/recording_driver.h"
#include "support/sim_line.h"
#include "support/wire_bytes.h"
#include "transfer/comm_dialog.h"
#include "transfer/loop_dialog.h"

namespace tessaly {
namespace {

using test::B;
using test::Bytes;
using test::Concat;
using test::Data;
using test::Header;
using test::LoopDialog;
using test::WithFault;

std::vector<std::string> Messages(const std::vector<int>& codes) { return test::ErrorTexts(codes); }

// Each test sends or requests one item through Send or Receive, which run the loop inside a modal
// LoopDialog and return once that dialog has closed. The checks then read what is left behind: the
// line's log, the simulated controller's store, the messages the driver recorded, and the link
// status. Derived fixtures differ only in the simulator options they pass up, so a fault or block
// size is in place before the line is connected.
class PhaseLoopTest : public ::testing::Test {
 protected:
  explicit PhaseLoopTest(sim::Options options = {}) : sim_(std::move(options)) { sim_.Connect(); }

  // Sends `file` under header name `name` with operation `operation`.
  void Send(int operation, const std::string& name, const std::string& file) {
    work_.Write("PROGRAM", file);
    LoopDialog dialog(sim_.Line(), operation, kToController, [&](LoopDialog& d) {
      Transfer transfer(d.Operation(), d.Files().Open(work_.path() + "PROGRAM", "rb"));
      transfer.header = name;
      d.RunSendLoop(transfer);
      // The status is read inside the callback, after the loop has returned, because the link is
      // reached through the dialog. status_ is an optional, so if the callback never ran it would
      // equal no LinkStatus and the comparison in the test would fail.
      status_ = d.Link().Status();
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
  }

  // Requests item `name` of `operation`; the answer goes to the file RECEIVED.
  int Receive(int operation, const std::string& name) {
    int result = 99;
    LoopDialog dialog(sim_.Line(), operation, kFromController, [&](LoopDialog& d) {
      // The transfer lives only as long as the callback, so it is gone before DoModal returns and
      // a test reads RECEIVED back.
      Transfer transfer(d.Operation(), d.Files().Open(work_.path() + "RECEIVED", "wb"));
      transfer.header = name;
      result = d.RunReceiveLoop(transfer);
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    return result;
  }

  // The time at which the PC wrote the `n`th byte (0-based).
  platform::Millis PcByteTime(std::size_t n) const {
    std::size_t seen = 0;
    for (const platform::WireByte& wire : sim_.line->Log()) {
      // The log holds both directions in one sequence. The short circuit makes seen++ run for the
      // PC's bytes alone, so the controller's answers in between do not shift the index. With n =
      // 0 this gives the time of the PC's ENQ.
      if (wire.from == platform::End::kPc && seen++ == n) return wire.at;
    }
    return -1;
  }

  test::SimLine sim_;
  test::RecordingDriver messages_;
  test_support::TempDir work_;
  std::optional<LinkStatus> status_;
};

TEST_F(PhaseLoopTest, SendsTheWorkedExampleExactly) {
  Send('P', "O12", "O12\r\n");
  // The check character is the XOR of the bytes after the opening SOH or STX, up to and including
  // ETX. For the data block 4F^31^32^0D^0A^03 = 48. In the header the inner STX counts as well,
  // and the result happens to be 00, which must still be sent.
  EXPECT_EQ(sim_.FromPc(), Concat({B({0x05}),
                                   B({0x01, 0x53, 0x4E, 0x50, 0x02, 0x4F, 0x31, 0x32, 0x03, 0x00}),
                                   B({0x02, 0x4F, 0x31, 0x32, 0x0D, 0x0A, 0x03, 0x48}),
                                   B({0x04})}));
  // The header takes part in the alternation: DLE '0' answers ENQ, DLE '1' the header, and the
  // first data block gets DLE '0' again.
  EXPECT_EQ(sim_.FromController(), B({0x10, 0x30, 0x10, 0x31, 0x10, 0x30}));
  EXPECT_EQ(sim_.store.Read("programs/O12"), "O12\r\n");
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_EQ(status_, LinkStatus::kDone);
  // The output queue is purged, then one second passes before EOT and one
  // after it.
  const platform::Millis last_block = PcByteTime(18);
  EXPECT_EQ(PcByteTime(19), last_block + 1000);
  EXPECT_EQ(sim_.clock.NowMs(), last_block + 2000);
}

TEST_F(PhaseLoopTest, FillsEveryBlockButTheLastAndAlternatesTheAcknowledgements) {
  // 1100 bytes split into 512, 512 and 76. With ENQ and the header in front, that makes five
  // acknowledgements, ending on DLE '0'.
  const std::string file(1100, 'x');
  Send('P', "O0042", file);
  EXPECT_EQ(sim_.FromPc(),
            Concat({B({0x05}), Header('S', 'P', "O0042"), Data(file.substr(0, 512)),
                    Data(file.substr(512, 512)), Data(file.substr(1024)), B({0x04})}));
  EXPECT_EQ(sim_.FromController(),
            B({0x10, 0x30, 0x10, 0x31, 0x10, 0x30, 0x10, 0x31, 0x10, 0x30}));
}

TEST_F(PhaseLoopTest, ExactlyFullLastBlockIsFollowedByAnEmptyOne) {
  const std::string file(512, 'y');
  Send('P', "O0042", file);
  // The block without data is STX, ETX and a check character of 03, since ETX is the only byte
  // that enters the XOR. The stream thus ends in a block that is not full even when 512 divides
  // the file size.
  EXPECT_EQ(sim_.FromPc(), Concat({B({0x05}), Header('S', 'P', "O0042"), Data(file),
                                   B({0x02, 0x03, 0x03}), B({0x04})}));
}

TEST_F(PhaseLoopTest, ReceivesARequestedProgramAcknowledgingBlocksAlternately) {
  std::string program;
  for (int line = 0; line < 60; ++line) program += "N" + std::to_string(line) + " G01 X1.0\r\n";
  sim_.store.Write("programs/O0042", program);
  EXPECT_EQ(Receive('P', "O0042"), kReceived);
  EXPECT_EQ(work_.Read("RECEIVED"), program);
  const Bytes from_pc = sim_.FromPc();
  const Bytes request = Concat({B({0x05}), Header('R', 'P', "O0042"), B({0x04})});
  // This has to be an ASSERT: the iterator arithmetic below would run past the end of a shorter
  // log.
  ASSERT_GE(from_pc.size(), request.size());
  EXPECT_EQ(Bytes(from_pc.begin(), from_pc.begin() + static_cast<long>(request.size())), request);
  // The controller's ENQ DEL is answered with DLE '0' as written, then its
  // blocks with DLE '1', DLE '0', ...
  const std::size_t blocks = (program.size() + 255) / 256;
  Bytes acks;
  // The bound is inclusive because the first acknowledgement answers the controller's ENQ DEL and
  // not a block: 4 blocks give 5 acknowledgements, '0' '1' '0' '1' '0'.
  for (std::size_t i = 0; i <= blocks; ++i) {
    acks.push_back(0x10);
    acks.push_back(i % 2 == 0 ? '0' : '1');
  }
  EXPECT_EQ(Bytes(from_pc.begin() + static_cast<long>(request.size()), from_pc.end()), acks);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(PhaseLoopTest, DirectoryRequestGoesOutAsTheSevenBytes) {
  sim_.store.Write("programs/O0001", "(DOOR)\r\n");
  EXPECT_EQ(Receive('D', ""), kReceived);
  const Bytes from_pc = sim_.FromPc();
  ASSERT_GE(from_pc.size(), 9u);
  // ENQ comes first and EOT last; the seven bytes between them are the request. With an empty name
  // ETX follows STX directly, and the check character is 52^4E^44^02^03 = 59.
  EXPECT_EQ(Bytes(from_pc.begin(), from_pc.begin() + 9),
            B({0x05, 0x01, 0x52, 0x4E, 0x44, 0x02, 0x03, 0x59, 0x04}));
}

// Builds the options in one expression, because LongBlockTest must hand them to its base class in
// the initializer list.
sim::Options WithBlockSize(std::size_t size) {
  sim::Options options;
  options.block_size = size;
  return options;
}

class LongBlockTest : public PhaseLoopTest {
 protected:
  LongBlockTest() : PhaseLoopTest(WithBlockSize(1000)) {}
};

TEST_F(LongBlockTest, BlockWithMoreThan512DataBytesDeliversThemAll) {
  // At 1000 bytes a block this arrives as 1000 and 900, so both blocks exceed the 512 data bytes
  // that the PC puts in its own.
  const std::string program(1900, 'z');
  sim_.store.Write("programs/O0042", program);
  EXPECT_EQ(Receive('P', "O0042"), kReceived);
  EXPECT_EQ(work_.Read("RECEIVED"), program);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(PhaseLoopTest, ReceivingWithALetterNoOperationServesReportsError11) {
  const CDncConfig config;
  test::TestFiles files;
  const platform::TimeScale time;
  TransferBytes bytes;
  // This runs CCommDlg itself, with no callback to drive a loop, so the dialog has to deal with
  // the letter on its own. The empty log at the end shows that it gives up before even an ENQ goes
  // out.
  CCommDlg dialog(sim_.Line(), files.files, time, bytes, config, {}, 'L', kFromController);
  EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(messages_.Texts(), Messages({11}));
  EXPECT_TRUE(sim_.FromPc().empty());
}

// A file that fails underneath a transfer must not pass for a complete one.
class FileFaultTest : public PhaseLoopTest {};

TEST_F(FileFaultTest, ReadErrorWhileSendingGivesTheExchangeUp) {
  const std::string file(1100, 'x');
  work_.Write("PROGRAM", file);
  LoopDialog dialog(sim_.Line(), 'P', kToController, [&](LoopDialog& d) {
    Transfer transfer(d.Operation(), d.Files().Open(work_.path() + "PROGRAM", "rb"));
    transfer.header = "O0042";
    // The fault is armed after the file is open and before the loop starts. The first 512 bytes
    // are read and sent intact; the block being filled when read 600 fails never reaches the wire,
    // and DLE EOT follows instead.
    d.Faults().FailCall(platform::FileCall::kRead, 600);  // inside the second block
    d.RunSendLoop(transfer);
  });
  dialog.DoModal();
  EXPECT_EQ(messages_.Texts(), Messages({38, 36}));
  EXPECT_EQ(sim_.FromPc(), Concat({B({0x05}), Header('S', 'P', "O0042"), Data(file.substr(0, 512)),
                                   B({0x10, 0x04})}));
  // The controller acknowledged a whole block by then, yet must not keep the truncated program.
  EXPECT_FALSE(sim_.store.Exists("programs/O0042"));
}

TEST_F(FileFaultTest, WriteErrorWhileReceivingFailsTheReceive) {
  sim_.store.Write("programs/O0042", std::string(700, 'y'));
  int result = 99;
  LoopDialog dialog(sim_.Line(), 'P', kFromController, [&](LoopDialog& d) {
    Transfer transfer(d.Operation(), d.Files().Open(work_.path() + "RECEIVED", "wb"));
    transfer.header = "O0042";
    d.Faults().FailCall(platform::FileCall::kWrite, 2);
    result = d.RunReceiveLoop(transfer);
  });
  dialog.DoModal();
  EXPECT_EQ(result, kReceiveFailed);
  // The failure is reported through the result alone. The loop shows no message of its own here,
  // unlike the read error when sending.
  EXPECT_TRUE(messages_.Messages().empty());
  const Bytes from_pc = sim_.FromPc();
  EXPECT_EQ(Bytes(from_pc.end() - 2, from_pc.end()), B({0x10, 0x04}));
}

// One row of the link's failure table, sending.
struct SendFailure {
  const char* name;
  sim::Fault fault;
  int operation;
  std::vector<int> errors;
  Bytes tail;                   // the last bytes the PC wrote
  platform::Millis abort_after;  // from the PC's first byte to its last, -1: not checked
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of a dump
// of its bytes.
void PrintTo(const SendFailure& row, std::ostream* out) { *out << row.name; }

class SendFailureTest : public PhaseLoopTest, public ::testing::WithParamInterface<SendFailure> {
 protected:
  // GetParam is static and the parameter is set before the fixture is constructed, so it can
  // already be used to build the base class.
  SendFailureTest() : PhaseLoopTest(WithFault(GetParam().fault)) {}
};

TEST_P(SendFailureTest, ShowsItsMessagesAndEndsTheLink) {
  const SendFailure& row = GetParam();
  Send(row.operation, "O12", "O12\r\n");
  EXPECT_EQ(messages_.Texts(), Messages(row.errors));
  EXPECT_EQ(status_, LinkStatus::kFailed);
  const Bytes from_pc = sim_.FromPc();
  ASSERT_GE(from_pc.size(), row.tail.size());
  // Only the end of the log is compared, so a row may leave out the beginning; some rows start at
  // the header and omit the ENQ.
  EXPECT_EQ(Bytes(from_pc.end() - static_cast<long>(row.tail.size()), from_pc.end()), row.tail);
  if (row.abort_after >= 0) {
    EXPECT_EQ(PcByteTime(from_pc.size() - 1) - PcByteTime(0), row.abort_after);
  }
}

// The third byte of the header's text is the operation, here 'P', so rows for 'S' must build
// theirs with Header.
const Bytes kHeaderO12 = B({0x01, 0x53, 0x4E, 0x50, 0x02, 0x4F, 0x31, 0x32, 0x03, 0x00});
const Bytes kDataO12 = B({0x02, 0x4F, 0x31, 0x32, 0x0D, 0x0A, 0x03, 0x48});
const Bytes kAbort = B({0x10, 0x04});

// Faults that name a block count the header as block 0 and the data as block 1. Every row ends
// with message 36; the 'S' rows show nothing before it, where the same fault on 'P' adds a more
// specific one. After the controller's own DLE EOT the PC writes nothing more, so that row's tail
// has no abort. In FifthNak the data block appears five times, the original and four repeats, and
// the fifth NAK brings the abort.
INSTANTIATE_TEST_SUITE_P(
    LinkFailures, SendFailureTest,
    ::testing::Values(
        // ENQ at 10 ms; 1 s plus 11 extensions of 1 s.
        SendFailure{"NoAck0", {sim::FaultKind::kIgnoreEnq}, 'P', {41, 36},
                    Concat({B({0x05}), kAbort}), 12000},
        SendFailure{"NoAck0ForSetupData", {sim::FaultKind::kIgnoreEnq}, 'S', {36},
                    Concat({B({0x05}), kAbort}), 12000},
        // 10 s plus four waits of 65 s, the block not repeated.
        SendFailure{"NoReplyToABlock", {sim::FaultKind::kSilentOnBlock, 0}, 'P', {40, 36},
                    Concat({B({0x05}), Header('S', 'P', "O12"), kAbort}), 270000},
        SendFailure{"NoReplyToABlockForSetupData", {sim::FaultKind::kSilentOnBlock, 0}, 'S', {36},
                    Concat({B({0x05}), Header('S', 'S', "O12"), kAbort}), 14000},
        SendFailure{"RefusedWithDleEot", {sim::FaultKind::kRefuseBlock, 1}, 'P', {27, 36},
                    Concat({kHeaderO12, kDataO12}), -1},
        SendFailure{"FifthNak", {sim::FaultKind::kNakBlock, 1, 5}, 'P', {26, 36},
                    Concat({kHeaderO12, kDataO12, kDataO12, kDataO12, kDataO12, kDataO12, kAbort}),
                    -1},
        SendFailure{"WrongAcknowledgementDigit", {sim::FaultKind::kWrongDigit, 0}, 'P', {16, 36},
                    Concat({B({0x05}), kHeaderO12, kAbort}), -1}),
    [](const auto& info) { return std::string(info.param.name); });

class FourNakTest : public PhaseLoopTest {
 protected:
  // One NAK fewer than in the FifthNak row, so the two together pin the limit: four are survived,
  // the fifth is not.
  FourNakTest() : PhaseLoopTest(WithFault({sim::FaultKind::kNakBlock, 1, 4})) {}
};

TEST_F(FourNakTest, FourNaksAreAnsweredByFourRetransmissionsOfTheSameBytes) {
  Send('P', "O12", "O12\r\n");
  EXPECT_EQ(sim_.FromPc(), Concat({B({0x05}), kHeaderO12, kDataO12, kDataO12, kDataO12, kDataO12,
                                   kDataO12, B({0x04})}));
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_EQ(sim_.store.Read("programs/O12"), "O12\r\n");
}

// One row of the link's failure table, receiving.
struct ReceiveFailure {
  const char* name;
  sim::Fault fault;
  int operation;
  int result;
  std::vector<int> errors;
  bool ends_with_abort;
};

void PrintTo(const ReceiveFailure& row, std::ostream* out) { *out << row.name; }

class ReceiveFailureTest : public PhaseLoopTest,
                           public ::testing::WithParamInterface<ReceiveFailure> {
 protected:
  ReceiveFailureTest() : PhaseLoopTest(WithFault(GetParam().fault)) {}
};

TEST_P(ReceiveFailureTest, ShowsItsMessagesAndEndsTheExchange) {
  const ReceiveFailure& row = GetParam();
  sim_.store.Write("programs/O0042", "O0042\r\nG01 X1.0\r\n");
  sim_.store.Write("setup/S0042", "O0042\r\n");
  // Setup data are stored under another directory and prefix, so both items are put in the store
  // and the row's operation picks the name to request.
  const std::string name = row.operation == 'S' ? "S0042" : "O0042";
  EXPECT_EQ(Receive(row.operation, name), row.result);
  EXPECT_EQ(messages_.Texts(), Messages(row.errors));
  if (row.result == kReceived) {
    // The rows that expect kReceived all request 'P', so the program's text is the right one to
    // compare. A successful 'S' row would need the setup file's text here.
    EXPECT_EQ(work_.Read("RECEIVED"), "O0042\r\nG01 X1.0\r\n");
  }
  const Bytes from_pc = sim_.FromPc();
  // Both bytes are needed, since a lone EOT also closes the PC's ordinary request.
  const bool aborted = from_pc.size() >= 2 && from_pc[from_pc.size() - 2] == 0x10 &&
                       from_pc.back() == 0x04;
  EXPECT_EQ(aborted, row.ends_with_abort);
}

INSTANTIATE_TEST_SUITE_P(
    LinkFailures, ReceiveFailureTest,
    ::testing::Values(
        // The loop's own 10 s for the controller to begin run out first; the
        // link's abort is written by its next step.
        ReceiveFailure{"NoDelAfterTheControllersEnq", {sim::FaultKind::kNoDelAfterEnq}, 'P',
                       kReceiveFailed, {43, 17}, false},
        ReceiveFailure{"OtherByteAfterTheControllersEnq", {sim::FaultKind::kByteAfterEnq, -1, 1, 'X'},
                       'P', kReceiveFailed, {18}, true},
        // The abort clears the block count, so the loop reports no data.
        ReceiveFailure{"SilenceInsideABlock", {sim::FaultKind::kSilentInsideBlock, 0, 5}, 'P',
                       kReceiveFailed, {25}, true},
        ReceiveFailure{"SilenceBeforeTheCheckCharacter", {sim::FaultKind::kSilentBeforeCheck, 0},
                       'P', kReceiveFailed, {25}, true},
        ReceiveFailure{"WrongCheckCharacter", {sim::FaultKind::kWrongCheck, 0}, 'P', kReceiveFailed,
                       {28, 25}, true},
        ReceiveFailure{"ControllerNeverStarts", {sim::FaultKind::kNoAnswer}, 'P', kReceiveFailed,
                       {43}, false},
        ReceiveFailure{"ControllerNeverStartsSetupData", {sim::FaultKind::kNoAnswer}, 'S',
                       kReceiveFailed, {}, false},
        ReceiveFailure{"AnswerWithoutABlock", {sim::FaultKind::kNoBlock}, 'P', kReceiveFailed, {25},
                       false},
        // The data are complete at EOT; the stray byte then aborts the link.
        ReceiveFailure{"OtherByteAfterTheControllersEot", {sim::FaultKind::kByteAfterEot, -1, 1, 'X'},
                       'P', kReceived, {17}, true},
        ReceiveFailure{"BlocksEndingInEtb", {sim::FaultKind::kEtbEnding}, 'P', kReceived, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

class CancelTest : public PhaseLoopTest {
 protected:
  // An unanswered ENQ keeps the link waiting for 12 seconds, as the NoAck0 row shows, which leaves
  // ample time for the click.
  CancelTest() : PhaseLoopTest(WithFault({sim::FaultKind::kIgnoreEnq})) {}
};

// Clicks Cancel on the first idle event after half a second.
class CancelClicker : public test::RecordingDriver {
 public:
  void OnDialog(ui::Dialog& dialog, int event) override {
    if (event == 1 && !clicked && platform::TheClock().NowMs() >= 500) {
      // A nonzero return leaves clicked false, so the click is tried again on a later idle event;
      // once it is queued, no second one follows.
      clicked = dialog.QueueClick(ui::IDCANCEL) == 0;
    }
  }
  bool clicked = false;
};

TEST_F(CancelTest, CancelWhileWaitingForTheAcknowledgementWritesDleEotAndShowsNothing) {
  // The clicker must receive the dialog's events itself for clicked to become true, so the
  // messages are checked on it and not on the fixture's messages_.
  CancelClicker clicker;
  Send('P', "O12", "O12\r\n");
  EXPECT_TRUE(clicker.clicked);
  EXPECT_TRUE(clicker.Messages().empty());
  EXPECT_EQ(sim_.FromPc(), Concat({B({0x05}), kAbort}));
  // The click comes at 500 ms at the earliest, so this bound shows that Cancel cuts the wait
  // short.
  EXPECT_LT(sim_.clock.NowMs(), 600);
}

}  // namespace
}  // namespace tessaly
