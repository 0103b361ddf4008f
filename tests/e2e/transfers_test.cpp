// Transfers end to end: the host's C calls against the simulated
// controller, with the bytes on the line as the oracle.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "config/error_table.h"
#include "platform/paths.h"
#include "setup/setup_data.h"
#include "e2e/script.h"
#include "support/error_texts.h"
#include "support/killed_host.h"
#include "support/sim_line.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "support/wire_bytes.h"
#include "sim/directory_listing.h"
#include "sim/store.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

using test::B;
using test::Bytes;
using test::Concat;
using test::Contains;
using test::Data;
using test::Header;


using test::WithFault;

std::vector<std::string> Messages(std::initializer_list<int> codes) { return test::ErrorTexts(codes); }

// The record of the last export as a host reads it: each message's code and
// text, in order.
struct Shown {
  // The code is the library's error number, or -1 for a box that is not one of its numbered
  // errors, such as a question.
  int code;
  std::string text;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out) { *out << shown.code << " " << shown.text; }

std::vector<Shown> ShownMessages() {
  std::vector<Shown> shown;
  for (int i = 0; i < DncResultMessageCount(); ++i) {
    // A first call with no buffer returns the length, which sizes the string for the second call.
    std::string text(static_cast<std::size_t>(DncResultMessageText(i, nullptr, 0)), '\0');
    // The size passed is one more than the text because the export also writes a terminating NUL,
    // which lands on the string's own terminator.
    EXPECT_EQ(DncResultMessageText(i, text.data(), static_cast<int>(text.size()) + 1),
              static_cast<int>(text.size()));
    shown.push_back({DncResultMessageCode(i), text});
  }
  return shown;
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Fixture for the program transfers. Derived fixtures hand it simulator options, since faults,
// block size and line speed have to be known when the simulated world is built. The script_ member
// installs the automation on construction and removes it on destruction.
class TransferTest : public ::testing::Test, public test::SimWorld {
 protected:
  explicit TransferTest(sim::Options options = {}) : SimWorld(std::move(options)) {
    Configure(0);
    Open();
  }

  void Configure(int comm_type) { ConfigureLibrary({"", programs_.path(), "", comm_type}); }

  // Gives `program` setup files of its own, as the editor would save them.
  void MakeSetupFiles(const std::string& program) {
    // The setup files are written through the session's own file access and configuration, so the
    // library must be configured first. A test that skips this call has a program without setup
    // data.
    CSetupData setup(TheSession().Files(), TheSession().Config());
    setup.SetProgram(program);
    setup.Save(CSetupData::kFromRecord);
  }

  // The time at which the PC wrote the `n`th byte (0-based).
  platform::Millis PcByteTime(std::size_t n) const {
    // Bytes from the controller are passed over without being counted, because seen++ is reached
    // for PC bytes alone. In the worked example n = 19 is the EOT that ends the program. The
    // result is -1 while fewer than n + 1 bytes have been written.
    std::size_t seen = 0;
    for (const platform::WireByte& wire : sim_.line->Log()) {
      if (wire.from == platform::End::kPc && seen++ == n) return wire.at;
    }
    return -1;
  }

  // The time of the first byte the PC wrote after `after` in the log.
  platform::Millis FirstPcByteAfter(platform::Millis after) const {
    // The comparison is strict, so a byte written in the same millisecond as `after` does not
    // count. The result is -1 if the PC wrote nothing later.
    for (const platform::WireByte& wire : sim_.line->Log()) {
      if (wire.from == platform::End::kPc && wire.at > after) return wire.at;
    }
    return -1;
  }

  test_support::TempDir programs_;
  test::Script script_;
};

// ---- Sending ---------------------------------------------------------------

TEST_F(TransferTest, WorkedExampleThenItsSetupDataAfterThreeSeconds) {
  programs_.Write("O12", "O12\r\n");
  MakeSetupFiles("O12");
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);

  // Twenty bytes: ENQ, a header block of 10, a data block of 8 and EOT. The last byte of a block
  // is the exclusive or of what follows its SOH or STX, up to and including ETX. For the data that
  // is 4F ^ 31 ^ 32 ^ 0D ^ 0A ^ 03 = 48, and for the header the result happens to be 00.
  const Bytes program_exchange =
      Concat({B({0x05}), B({0x01, 0x53, 0x4E, 0x50, 0x02, 0x4F, 0x31, 0x32, 0x03, 0x00}),
              B({0x02, 0x4F, 0x31, 0x32, 0x0D, 0x0A, 0x03, 0x48}), B({0x04})});
  const Bytes from_pc = sim_.FromPc();
  ASSERT_GT(from_pc.size(), program_exchange.size());
  EXPECT_EQ(Bytes(from_pc.begin(), from_pc.begin() + 20), program_exchange);
  // The setup data go out in an exchange of their own, with a new ENQ and a header of 10 bytes.
  // The name changes its letter with the kind of data: program O12, setup data S12.
  EXPECT_EQ(Bytes(from_pc.begin() + 20, from_pc.begin() + 31),
            Concat({B({0x05}), B({0x01, 0x53, 0x4E, 0x53, 0x02, 0x53, 0x31, 0x32, 0x03, 0x1F})}));
  // One second after EOT, then the three seconds before the setup data.
  EXPECT_EQ(PcByteTime(20), PcByteTime(19) + 1000 + 3000);
  EXPECT_TRUE(script_.boxes.empty());
  EXPECT_EQ(sim_.store.Read("programs/O12"), "O12\r\n");
  // SETUP.DAT is read in text mode: its lines go out with line feeds.
  EXPECT_EQ(sim_.store.Read("setup/S12"), WithoutCarriageReturns(work_.Read("SETUP.DAT")));
}

TEST_F(TransferTest, ProgramWithoutSetupDataIsSentAloneAndSilently) {
  programs_.Write("O12", "O12\r\n");
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  // The same 20 bytes as the program exchange of the worked example, with no second ENQ after
  // them.
  EXPECT_EQ(sim_.FromPc().size(), 20u);
  EXPECT_TRUE(script_.boxes.empty());
  EXPECT_FALSE(sim_.store.Exists("setup/S12"));
}

// One row for how a send finds the program number: from the first line of the file, else from the
// host's name for it, else from the operator.
struct NumberCase {
  const char* name;
  const char* host_name;
  const char* file;
  const char* typed;     // into the number dialog, nullptr when none opens
  const char* header;    // the header data sent
  const char* prefix;    // sent before the file's first byte
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class ProgramNumberTest : public TransferTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ProgramNumberTest, FindsTheNumberOrAsksForOne) {
  const NumberCase& c = GetParam();
  programs_.Write(c.host_name, c.file);
  std::string title;
  // The action is registered just for rows that expect the dialog. In the others an opening dialog
  // has no action, and Script fails the test.
  if (c.typed != nullptr) {
    script_.OnOpen(DNC_TEMPLATE_PROGRAM_NUMBER, [&](DncWindow* w) {
      char buf[64];
      DncWindowTitle(w, buf, sizeof buf);
      title = buf;
      DncSetItemText(w, DNC_ID_PROGRAM_NUMBER, c.typed);
      DncClick(w, DNC_IDOK);
    });
  }
  EXPECT_EQ(SendProgramAndSetup(c.host_name), 2);
  // The whole exchange is compared. When the file has no number of its own, the number is put
  // straight before its first byte with no separator, so O0042 and G01 X1.0 go out as O0042G01
  // X1.0.
  EXPECT_EQ(sim_.FromPc(), Concat({B({0x05}), Header('S', 'P', c.header),
                                   Data(std::string(c.prefix) + c.file), B({0x04})}));
  // The communication dialog is already open when the number is asked for, hence this order.
  const std::vector<int> dialogs = c.typed != nullptr ? std::vector<int>{DNC_TEMPLATE_COMM, DNC_TEMPLATE_PROGRAM_NUMBER}
                                                      : std::vector<int>{DNC_TEMPLATE_COMM};
  EXPECT_EQ(script_.opened, dialogs);
  if (c.typed != nullptr) {
    EXPECT_EQ(title, std::string("Part Program Name: ") + c.host_name);
  }
  EXPECT_TRUE(script_.boxes.empty());
}

// A number found in the file is sent as written, so O12 stays O12, while a typed 42 is filled up
// to O0042. In FOO O12 the first letter O outside a comment is the one in FOO. No digit follows
// it, the search ends there, and the host's name is used.
INSTANTIATE_TEST_SUITE_P(
    FirstLine, ProgramNumberTest,
    ::testing::Values(
        NumberCase{"NumberWithComment", "O1234", "O1234 (BRACKET)\r\nG01\r\n", nullptr, "O1234", ""},
        NumberCase{"LetterInsideACommentIsSkipped", "P1", "(O99 IS OLD) O12\r\n", nullptr, "O12", ""},
        NumberCase{"NoLetterButAValidHostName", "O0042", "G01 X1.0\r\n", nullptr, "O0042", "O0042"},
        NumberCase{"InvalidHostNameAsksForANumber", "PART7", "G01 X1.0\r\n", "42", "O0042", "O0042"},
        NumberCase{"FiveDigitsAreNoNumber", "O0042", "O12345\r\n", nullptr, "O0042", "O0042"},
        NumberCase{"OnlyTheFirstLetterCounts", "O0042", "FOO O12\r\n", nullptr, "O0042", "O0042"},
        NumberCase{"OnlyTheFirstLineIsSearched", "O0042", "G01\r\nO12\r\n", nullptr, "O0042",
                   "O0042"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, CancelledNumberDialogSendsNothing) {
  programs_.Write("PART7", "G01\r\n");
  // The communication dialog is open by now but the bid has not been sent, so cancelling leaves
  // the line untouched.
  script_.OnOpen(DNC_TEMPLATE_PROGRAM_NUMBER, [](DncWindow* w) { DncClick(w, DNC_IDCANCEL); });
  EXPECT_EQ(SendProgramAndSetup("PART7"), 2);
  EXPECT_TRUE(sim_.FromPc().empty());
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(TransferTest, CommunicationTypeTwoSendsNothing) {
  Configure(2);
  programs_.Write("O12", "O12\r\n");
  std::string counter_label;
  // The dialog needs no action to run its course; this one just reads the label while the window
  // exists.
  script_.OnOpen(DNC_TEMPLATE_COMM, [&](DncWindow* w) { counter_label = test::Script::Item(w, DNC_ID_COMM_COUNTER_LABEL); });
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_TRUE(sim_.FromPc().empty());
  EXPECT_EQ(counter_label, "Line:");
}

TEST_F(TransferTest, MissingProgramFileIsReported) {
  script_.ExpectErrors({30});
  EXPECT_EQ(SendProgramAndSetup("O77"), 2);
  EXPECT_EQ(script_.boxes, Messages({30}));
  EXPECT_TRUE(sim_.FromPc().empty());
}

class UnansweredBidTest : public TransferTest {
 protected:
  // The controller never answers ENQ, so a send stays in its first wait until it is cancelled or
  // runs out of time.
  UnansweredBidTest() : TransferTest(WithFault({sim::FaultKind::kIgnoreEnq})) {}
};

TEST_F(UnansweredBidTest, CancelWhileWaitingForTheAcknowledgementReturnsTwo) {
  programs_.Write("O12", "O12\r\n");
  // At 500 ms the first acknowledgement timer of one second is still running, so what ends the
  // wait is the click and not a time-out.
  script_.OnIdle(DNC_TEMPLATE_COMM, [](DncWindow* w) {
    if (platform::TheClock().NowMs() >= 500) DncClick(w, DNC_IDCANCEL);
  });
  // A cancelled send returns 2 like a completed one. A host has to ask DncResultOutcome for the
  // difference.
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(sim_.FromPc(), B({0x05, 0x10, 0x04}));
  EXPECT_TRUE(script_.boxes.empty());
}

// The PC's side of the line takes the bid, the header block and part of the
// first data block, then nothing more, as under XOFF, CTS held low or a
// peer that stopped reading.
class StalledLineTest : public TransferTest {
 protected:
  // ENQ, the 10 bytes of the header block for O12, and 100 bytes of the first data block.
  static constexpr std::size_t kTaken = 1 + 10 + 100;

  StalledLineTest() {
    // The file has 5 + 600 + 2 = 607 bytes, so the first data block is full and the line stalls
    // well inside it.
    programs_.Write("O12", "O12\r\n" + std::string(600, 'X') + "\r\n");
    sim_.line->StopTakingFrom(platform::End::kPc, kTaken);
  }

  // When the last byte the line took went out.
  platform::Millis StalledAt() const { return PcByteTime(kTaken - 1); }
};

TEST_F(StalledLineTest, WriteGivesUpAfterTheReplyTimeOut) {
  script_.ExpectErrors({44, 36});
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(script_.boxes, Messages({44, 36}));
  ASSERT_FALSE(script_.box_times.empty());
  // The ten seconds run from the last byte the line accepted, not from the start of the block.
  EXPECT_EQ(script_.box_times[0], StalledAt() + 10000);
  // The abort sequence does not get through either, because the line takes nothing more after the
  // stall.
  EXPECT_EQ(sim_.FromPc().size(), kTaken);
}

TEST_F(StalledLineTest, CancelIsSeenWhileTheWriteWaits) {
  bool clicked = false;
  script_.OnIdle(DNC_TEMPLATE_COMM, [&](DncWindow* w) {
    // Before the stall StalledAt() is -1, and the test below would then hold from 499 ms on,
    // whatever the write was doing. Waiting for kTaken bytes rules that out.
    if (clicked || sim_.FromPc().size() < kTaken) return;
    // A click counts once DncClick returns 0; otherwise the next idle event tries again.
    if (platform::TheClock().NowMs() >= StalledAt() + 500) clicked = DncClick(w, DNC_IDCANCEL) == 0;
  });
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(script_.boxes.empty());
  // Ending before the ten seconds shows that the click ended the write and not its own time-out.
  EXPECT_LT(sim_.clock.NowMs(), StalledAt() + 10000);
}

// ---- The time scale ---------------------------------------------------------

// Runs a test at the time scale its parameter gives (DncSetTimeScale), and
// puts 1 back after it.
class AtTimeScale : public ::testing::WithParamInterface<double> {
 protected:
  // The scale belongs to the library and not to the fixture, so the destructor has to put 1 back
  // or the next test would run at this one. In the classes below this base comes second: the world
  // is built before the scale changes and torn down after it is restored.
  AtTimeScale() { DncSetTimeScale(GetParam()); }
  ~AtTimeScale() { DncSetTimeScale(1.0); }

  static platform::Millis Scaled(platform::Millis ms) {
    // Rounds to the nearest millisecond: at 0.5, 10 ms become 5 and 4000 ms become 2000.
    return static_cast<platform::Millis>(std::llround(static_cast<double>(ms) * GetParam()));
  }
};

class ScaledTransferTest : public TransferTest, public AtTimeScale {};
class ScaledBidTest : public UnansweredBidTest, public AtTimeScale {};
class ScaledStallTest : public StalledLineTest, public AtTimeScale {};

// The dialog's start, the pause after EOT and the one before the setup data.
TEST_P(ScaledTransferTest, TheStartAndThePausesFollowTheScale) {
  programs_.Write("O12", "O12\r\n");
  MakeSetupFiles("O12");
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  // The first byte goes out 10 ms after the start at scale 1, so 5 ms at 0.5 and 30 ms at 3.
  EXPECT_EQ(PcByteTime(0), Scaled(10));
  EXPECT_EQ(PcByteTime(20), PcByteTime(19) + Scaled(1000 + 3000));
  EXPECT_EQ(sim_.store.Read("programs/O12"), "O12\r\n");
}

// The link's timers: 1 s for the acknowledgement and 11 extensions of it.
TEST_P(ScaledBidTest, TheWaitForTheAcknowledgementFollowsTheScale) {
  programs_.Write("O12", "O12\r\n");
  script_.ExpectErrors({41, 36});
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(sim_.FromPc(), B({0x05, 0x10, 0x04}));
  // Byte 0 is ENQ and byte 2 the EOT of the abort. One second and 11 extensions of a second make
  // 12000 ms, so 6000 at scale 0.5 and 36000 at 3.
  EXPECT_EQ(PcByteTime(2) - PcByteTime(0), Scaled(12000));
}

// A write's time-out, the link's reply time-out of the moment.
TEST_P(ScaledStallTest, TheWriteTimeOutFollowsTheScale) {
  script_.ExpectErrors({44, 36});
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  ASSERT_FALSE(script_.box_times.empty());
  // StalledAt() is read from the log and already follows the scale, so just the time-out itself is
  // scaled here.
  EXPECT_EQ(script_.box_times[0], StalledAt() + Scaled(10000));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledTransferTest, ::testing::Values(1.0, 0.5, 3.0));
INSTANTIATE_TEST_SUITE_P(Scales, ScaledBidTest, ::testing::Values(1.0, 0.5, 3.0));
INSTANTIATE_TEST_SUITE_P(Scales, ScaledStallTest, ::testing::Values(1.0, 0.5, 3.0));

// The cable is cut in the middle of a long program, as when a device server
// goes away: the send ends at once with the message of a controller that
// stopped answering, and no write failure of its own.
TEST_F(TransferTest, LineThatHangsUpInTheMiddleOfASendEndsItAtOnce) {
  std::string program = "O12\r\n";
  while (program.size() < 20000) program += "G01 X1.000 Y2.000\r\n";
  programs_.Write("O12", program);
  // The cut falls inside the fourth data block. A program of 20000 bytes has many more to send, so
  // the send cannot have finished by then.
  constexpr std::size_t kCutAfter = 1 + 10 + 3 * (512 + 2) + 300;
  sim_.line->HangUpAfter(platform::End::kPc, kCutAfter);
  // Error 44, which a stalled write gives, is not expected here: the lost line is reported once as
  // 40, followed by the summary.
  script_.ExpectErrors({40, 36});
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(script_.boxes, Messages({40, 36}));
  ASSERT_FALSE(script_.box_times.empty());
  // The box appears in the same millisecond as the last byte the line took, so no timer ran out
  // first.
  EXPECT_EQ(script_.box_times[0], PcByteTime(kCutAfter - 1));
}

// ---- Receiving -------------------------------------------------------------

sim::Options SmallBlocks() {
  sim::Options options;
  // Blocks this small make a directory of two programs span several blocks.
  options.block_size = 30;
  return options;
}

class DirectoryTest : public TransferTest {
 protected:
  DirectoryTest() : TransferTest(SmallBlocks()) {}
};

TEST_F(DirectoryTest, DirectoryInThreeBlocksLandsBackToBackAndIsListed) {
  sim_.store.Write("programs/O0042", "O0042 (BRACKET)\r\nG01\r\n");
  sim_.store.Write("programs/O0001", "O0001 (DOOR)\r\n");
  std::vector<std::string> lines;
  std::string feet;
  // The locals are captured by reference, which is sound because the action runs inside
  // ReceiveDirectory, while they are still in scope.
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_VIEW, [&](DncWindow* w) {
    for (int i = 0; i < DncItemCount(w, DNC_ID_PROGRAM_LIST); ++i) lines.push_back(test::Script::Line(w, DNC_ID_PROGRAM_LIST, i));
    feet = test::Script::Item(w, DNC_ID_MEMORY_FEET);
    DncClick(w, DNC_IDOK);
  });
  EXPECT_EQ(ReceiveDirectory(nullptr), 2);
  // The expected text comes from the simulator's own listing function over the same store and
  // options, so it need not be spelled out here.
  const std::string listing =
      sim::DirectoryListing(sim::Store(sim_.store.path()).Programs(), SmallBlocks());
  // More than 60 and at most 90 bytes means exactly three blocks of 30. Without these bounds a
  // shorter listing would pass and no longer test how blocks are joined.
  ASSERT_GT(listing.size(), 60u);
  ASSERT_LE(listing.size(), 90u);  // three blocks of 30
  EXPECT_EQ(work_.Read("CNCDIR.DAT"), listing);
  // The programs were stored as O0042 and then O0001 but are listed by name. The last column is
  // the size in bytes: O0001 (DOOR) has 12 characters and CR LF, so 14.
  EXPECT_EQ(lines, (std::vector<std::string>{"O0001\tO0001\tDOOR\t     14",
                                             "O0042\tO0042\tBRACKET\t     22"}));
  // The 36 bytes are the two programs, 14 + 22. 31964 / 120 is 266 in integer division.
  EXPECT_EQ(feet, std::to_string((32000 - 36) / 120));
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(TransferTest, FirstOfTwoDeclinedAtTheOverwriteQuestionOnlyTheSecondIsRequested) {
  sim_.store.Write("programs/O0001", "NEW 1\r\n");
  sim_.store.Write("programs/O0002", "NEW 2\r\n");
  programs_.Write("O0001", "OLD 1\r\n");
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 1);
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  // One answer is queued because O0002 has no local file; a question about it would find the queue
  // empty and fail the test.
  script_.Answer(DNC_IDNO);
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  ASSERT_EQ(script_.boxes.size(), 1u);
  EXPECT_EQ(script_.boxes[0], "O0001: File Already Exists.\nDo You Wish To Overwrite It?");
  EXPECT_EQ(script_.questions, std::vector<int>{DNC_QUESTION_OVERWRITE_PROGRAM});
  EXPECT_EQ(DncMessageBoxQuestion(), DNC_QUESTION_NONE);  // no box is up now
  EXPECT_EQ(programs_.Read("O0001"), "OLD 1\r\n");
  EXPECT_EQ(programs_.Read("O0002"), "NEW 2\r\n");
  const Bytes from_pc = sim_.FromPc();
  EXPECT_FALSE(Contains(from_pc, Header('R', 'P', "O0001")));
  EXPECT_TRUE(Contains(from_pc, Header('R', 'P', "O0002")));
  // After the answer the next byte from the PC comes four seconds later, and it belongs to the
  // request for O0002, since O0001 is never asked for.
  EXPECT_EQ(FirstPcByteAfter(script_.box_times[0]), script_.box_times[0] + 4000);
}

TEST_F(TransferTest, LineFeedStaysOneByteInTheProgramAndBecomesCrLfInSetupDat) {
  sim_.store.Write("programs/O0003", "G01\n");
  sim_.store.Write("setup/S0003", "O0003\n5\n");
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  // The program keeps the bytes of the line, while SETUP.DAT is written as text and gains a
  // carriage return before each line feed.
  EXPECT_EQ(programs_.Read("O0003"), "G01\n");
  EXPECT_EQ(work_.Read("SETUP.DAT"), "O0003\r\n5\r\n");
  EXPECT_TRUE(programs_.Exists("O0003.SET"));
  EXPECT_TRUE(programs_.Exists("O0003.GMT"));
  EXPECT_TRUE(script_.boxes.empty());
}

sim::Options PacedAt9600() {
  sim::Options options;
  // The line gets a speed, so bytes arrive one after the other in simulated time instead of
  // together.
  options.pace_baud = 9600;
  return options;
}

class PacedLineTest : public TransferTest {
 protected:
  PacedLineTest() : TransferTest(PacedAt9600()) {}
};

// On a real line the controller's DEL comes a byte time after its EOT,
// when the receive loop has already seen the end of the data.
TEST_F(PacedLineTest, SetupDataFollowTheProgramWhenDelComesAfterEot) {
  sim_.store.Write("programs/O0003", "G01\r\n");
  sim_.store.Write("setup/S0003", "O0003\n5\n");
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_TRUE(script_.boxes.empty());
  EXPECT_EQ(programs_.Read("O0003"), "G01\r\n");
  EXPECT_EQ(work_.Read("SETUP.DAT"), "O0003\r\n5\r\n");
  EXPECT_TRUE(programs_.Exists("O0003.SET"));
}

// The controller answers the setup request of a program without setup data
// with EOT and, a byte time later, DEL; the next program's exchange must not
// begin before that DEL has been read.
TEST_F(PacedLineTest, ProgramAfterOneWithoutSetupDataArrivesWithItsSetupData) {
  sim_.store.Write("programs/O0001", "G01\r\n");
  sim_.store.Write("programs/O0002", "G02\r\n");
  // Just the second program has setup data. The empty answer for O0001 must not disturb the
  // exchange that follows it.
  sim_.store.Write("setup/S0002", "O0002\n5\n");
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 1);
    DncClick(w, DNC_IDOK);
  });
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_TRUE(script_.boxes.empty());
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);
  EXPECT_EQ(programs_.Read("O0001"), "G01\r\n");
  EXPECT_FALSE(programs_.Exists("O0001.SET"));
  EXPECT_EQ(programs_.Read("O0002"), "G02\r\n");
  EXPECT_EQ(work_.Read("SETUP.DAT"), "O0002\r\n5\r\n");
  EXPECT_TRUE(programs_.Exists("O0002.SET"));
  // DLE EOT is what the PC sends to abort. A DEL left over from the exchange before and read as
  // part of the next could end in one.
  EXPECT_FALSE(Contains(sim_.FromPc(), B({0x10, 0x04})));
}

TEST_F(TransferTest, NoSetupDataFromTheControllerLeavesTheProgramSilently) {
  // The store has no setup/S0003. The controller's answer without data counts as a normal end, so
  // no message is shown.
  sim_.store.Write("programs/O0003", "G01\r\n");
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_EQ(programs_.Read("O0003"), "G01\r\n");
  EXPECT_FALSE(programs_.Exists("O0003.SET"));
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(TransferTest, CommunicationTypeFiveReceivesTheDirectoryButNoPrograms) {
  Configure(5);
  sim_.store.Write("programs/O0003", "G01\r\n");
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  // With type 5 the communication dialog opens and closes without a byte on the line, and so no
  // selection dialog follows.
  EXPECT_TRUE(sim_.FromPc().empty());
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_VIEW, [](DncWindow* w) { DncClick(w, DNC_IDOK); });
  EXPECT_EQ(ReceiveDirectory(nullptr), 2);
  EXPECT_EQ(script_.opened, (std::vector<int>{DNC_TEMPLATE_COMM, DNC_TEMPLATE_COMM, DNC_TEMPLATE_DIRECTORY_VIEW}));
  EXPECT_FALSE(sim_.FromPc().empty());
}

sim::Options Listing(const std::string& text) {
  // The listing is given as text, so it can hold names that the store itself would not produce.
  sim::Options options;
  options.directory_text = text;
  return options;
}

class UnsafeNameTest : public TransferTest {
 protected:
  UnsafeNameTest() : TransferTest(Listing("0002\n0098\n00000000\n00031000\n%../x()5\nO0001()4\n%")) {}
};

TEST_F(UnsafeNameTest, NameThatWouldLeaveTheProgramDirectoryIsRefused) {
  sim_.store.Write("programs/O0001", "G01\r\n");
  // Both lines are marked so that the test also covers what comes after the refusal: O0001 is
  // still received.
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);  // ../x sorts first
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 1);
    DncClick(w, DNC_IDOK);
  });
  script_.ExpectErrors({30});
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_EQ(script_.boxes, Messages({30}));
  // The refusal comes before the request, so the name does not even reach the controller.
  EXPECT_FALSE(Contains(sim_.FromPc(), Header('R', 'P', "../x")));
  EXPECT_EQ(programs_.Read("O0001"), "G01\r\n");
}

// Marks the first program of the directory and receives it.
int ReceiveTheFirstProgram(test::Script& script) {
  script.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  return ReceiveProgramAndSetup();
}

// A drive letter would place the files through the drive map, outside the
// part program directory (here the current directory, an empty prefix).
class DriveLetterNameTest : public TransferTest {
 protected:
  DriveLetterNameTest() : TransferTest(Listing("0001\n0099\n00000000\n00031000\n%C:EVIL()5\n%")) {
    // An empty program directory leaves the name without a prefix. C:EVIL would then begin with
    // its drive letter and go through the drive map.
    SetupConfig("", "", "NC", 1, 0, 0, 0);
    // Drive C is mapped to a temporary directory, where a file placed through the letter would
    // show up; the test checks that it stays empty.
    DncSetDriveRoot('C', drive_c_.path().c_str());
  }
  // The drive map is part of the session, which outlives the fixture, so the default is put back
  // for the tests that follow.
  ~DriveLetterNameTest() override { TheSession().Drives() = platform::DriveMap(); }

  test_support::TempDir drive_c_;
};

TEST_F(DriveLetterNameTest, NameWithADriveLetterIsRefused) {
  // The controller does have such a program, so the error comes from the name and not from a
  // missing file.
  sim_.store.Write("programs/C:EVIL", "G01\r\n");
  script_.ExpectErrors({30});
  EXPECT_EQ(ReceiveTheFirstProgram(script_), 2);
  EXPECT_EQ(script_.boxes, Messages({30}));
  EXPECT_FALSE(Contains(sim_.FromPc(), Header('R', 'P', "C:EVIL")));
  EXPECT_TRUE(std::filesystem::is_empty(drive_c_.path()));
}

TEST_F(TransferTest, DirectoryFileThatCannotBeCreatedEndsBeforeTheControllerIsAsked) {
  LoseWorkingDirectory();
  // One entry for each of the two calls, since an expectation covers a single box. Both begin by
  // creating the directory file, and both stop there.
  script_.ExpectErrors({30, 30});
  EXPECT_EQ(ReceiveDirectory(nullptr), 2);
  DeleteMutiProgramsAndSetup();
  EXPECT_EQ(script_.boxes, Messages({30, 30}));
  EXPECT_TRUE(sim_.FromPc().empty());
}

TEST_F(TransferTest, ProgramFileThatCannotBeCreatedIsSkipped) {
  sim_.store.Write("programs/O0001", "A\r\n");
  sim_.store.Write("programs/O0002", "B\r\n");
  // The directory does not exist, so no program file can be created in it. Each marked program
  // gets its own error 30, and the request for O0001 is never sent.
  SetupConfig("", (programs_.path() + "missing/").c_str(), "", 1, 0, 0, 0);
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 1);
    DncClick(w, DNC_IDOK);
  });
  script_.ExpectErrors({30, 30});
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_EQ(script_.boxes, Messages({30, 30}));
  EXPECT_FALSE(Contains(sim_.FromPc(), Header('R', 'P', "O0001")));
}

// ---- A received program replaces the former one only whole -------------------

struct WholeCase {
  // One row for a reception that fails in the second block of the program, through a fault of the
  // controller or through Cancel.
  const char* name;
  sim::Fault fault;      // in the program's exchange, the second of the operation
  bool cancel_in_second; // Cancel while the second block comes in
  bool former;           // a program of that name was there before
  std::vector<int> errors;  // the messages of the failed reception
};

void PrintTo(const WholeCase& c, std::ostream* out) { *out << c.name; }

sim::Options WholeCaseOptions(const WholeCase& c) {
  // On a paced line a block takes time to arrive, so an idle event can fall inside the second
  // block for the Cancel row.
  sim::Options options = PacedAt9600();
  options.block_size = 30;
  // The Cancel row leaves its fault at the default, and that must not be installed as a real one.
  if (!c.cancel_in_second) options.faults = {c.fault};
  return options;
}

class WholeReplacementTest : public TransferTest, public ::testing::WithParamInterface<WholeCase> {
 protected:
  WholeReplacementTest() : TransferTest(WholeCaseOptions(GetParam())) {}
};

TEST_P(WholeReplacementTest, FailedReceptionLeavesTheFormerProgramAndNoOtherFile) {
  const WholeCase& c = GetParam();
  // The lines bring the program to 13 + 6 * 15 = 103 bytes, four blocks of 30 or fewer, so the
  // reception breaks off with data still to come.
  std::string program = "O0012 (NEW)\r\n";
  while (program.size() < 100) program += "G01 X1.0 Y2.0\r\n";
  sim_.store.Write("programs/O0012", program);
  if (c.former) {
    programs_.Write("O0012", "O0012 (OLD)\r\n");
    script_.Answer(DNC_IDYES);
  }
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  std::string cancelled_at;
  if (c.cancel_in_second) {
    script_.OnIdle(DNC_TEMPLATE_COMM, [&](DncWindow* w) {
      // The caption tells the program's step from the directory's, which counts blocks as well. A
      // counter of 1 means that one block is complete and the second is under way. cancelled_at
      // keeps the click from being repeated.
      if (!cancelled_at.empty() || test::Script::Item(w, DNC_ID_COMM_CAPTION) != "RECEIVING PART PROGRAM" ||
          test::Script::Item(w, DNC_ID_COMM_COUNTER) != "1") {
        return;
      }
      cancelled_at = test::Script::Item(w, DNC_ID_COMM_COUNTER);
      DncClick(w, DNC_IDCANCEL);
    });
  }
  script_.ExpectErrors(c.errors);
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);

  if (c.cancel_in_second) {
    // Shows that the click happened. Without this the row could pass on a reception that was never
    // cancelled.
    EXPECT_EQ(cancelled_at, "1");
    EXPECT_TRUE(Contains(sim_.FromPc(), B({0x10, 0x04})));
  } else {
    ASSERT_FALSE(script_.boxes.empty());
    EXPECT_EQ(script_.boxes.back(), Messages({34})[0]);
  }
  // Everything in the directory is listed, so a temporary file left behind by the failed reception
  // would show up too.
  const std::vector<std::string> left =
      TheSession().MachineFiles().ListMatching(programs_.path(), "*");
  if (c.former) {
    EXPECT_EQ(programs_.Read("O0012"), "O0012 (OLD)\r\n");
    EXPECT_EQ(left, std::vector<std::string>{"O0012"});
  } else {
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // entry.
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

// Blocks count from 0, so 1 in a fault is the second block, and the closing 2 puts it in the
// second exchange, after the directory's. The wrong check gives one message more than silence
// does, 28, before the 25 and 34 they share.
INSTANTIATE_TEST_SUITE_P(
    Receptions, WholeReplacementTest,
    ::testing::Values(
        WholeCase{"EveryCheckOfTheSecondBlockWrong", {sim::FaultKind::kWrongCheck, 1, 1, 0, 2},
                  false, true, {28, 25, 34}},
        WholeCase{"SilenceInsideTheSecondBlock", {sim::FaultKind::kSilentInsideBlock, 1, 10, 0, 2},
                  false, true, {25, 34}},
        WholeCase{"SilenceWithNoFormerProgram", {sim::FaultKind::kSilentInsideBlock, 1, 10, 0, 2},
                  false, false, {25, 34}},
        WholeCase{"CancelInsideTheSecondBlock", {}, true, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, ReceivedProgramReplacesTheFormerOneWhole) {
  // The new program is shorter than the former one. Writing over the old file in place without
  // cutting it would leave G01 and G02 behind, and the comparison would show them.
  sim_.store.Write("programs/O0012", "O0012 (NEW)\r\n");
  programs_.Write("O0012", "O0012 (OLD)\r\nG01\r\nG02\r\n");
  script_.Answer(DNC_IDYES);
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_EQ(programs_.Read("O0012"), "O0012 (NEW)\r\n");
  EXPECT_EQ(TheSession().MachineFiles().ListMatching(programs_.path(), "*"),
            std::vector<std::string>{"O0012"});
}

// A host killed while it received O1001 left its temporary file beside it.
// The next reception into that directory clears it, and only it.
TEST_F(TransferTest, AReceptionClearsWhatAKilledHostLeftInTheDirectory) {
  sim_.store.Write("programs/O1001", "O1001 (NEW)\r\n");
  const std::string left = test::FileLeftByAKilledHost(programs_.path() + "O1001");
  // An empty path would make the later check that the file is gone pass without proving anything.
  ASSERT_FALSE(left.empty());
  // This temporary file belongs to the running process, so it stands for a reception still in
  // progress and has to survive the clearing.
  const std::string live =
      TheSession().MachineFiles().CreateUniqueFileBeside(programs_.path() + "O1001");
  // A name that merely resembles a temporary file must be left alone as well.
  programs_.Write("O1001~2a29-1", "another program's");
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_EQ(programs_.Read("O1001"), "O1001 (NEW)\r\n");
  EXPECT_FALSE(TheSession().MachineFiles().PathExists(left));
  EXPECT_TRUE(TheSession().MachineFiles().PathExists(live));
  EXPECT_TRUE(programs_.Exists("O1001~2a29-1"));
  EXPECT_TRUE(script_.boxes.empty());
}

// ---- Deleting --------------------------------------------------------------

TEST_F(TransferTest, DeletingOneProgramSendsItsWholeName) {
  sim_.store.Write("programs/O0042", "G01\r\n");
  script_.OnOpen(DNC_TEMPLATE_PROGRAM_NUMBER, [](DncWindow* w) {
    DncSetItemText(w, DNC_ID_PROGRAM_NUMBER, "42");
    DncClick(w, DNC_IDOK);
  });
  script_.Answer(DNC_IDYES);
  DeleteSingleProgramAndSetup();
  EXPECT_EQ(script_.boxes,
            std::vector<std::string>{"Are you sure? You want to delete Part Program: O0042?"});
  EXPECT_EQ(script_.questions, std::vector<int>{DNC_QUESTION_DELETE_PROGRAM});
  // The header of a delete request carries no name, so ETX follows STX directly. The name travels
  // in a data block of its own, filled up to four digits.
  EXPECT_EQ(sim_.FromPc(),
            Concat({B({0x05}), B({0x01, 'D', 'N', 'P', 0x02, 0x03, 'D' ^ 'N' ^ 'P' ^ 0x02 ^ 0x03}),
                    Data("O0042"), B({0x04})}));
  EXPECT_FALSE(sim_.store.Exists("programs/O0042"));
}

TEST_F(TransferTest, AnsweringNoToTheDeleteQuestionTouchesNothing) {
  script_.OnOpen(DNC_TEMPLATE_PROGRAM_NUMBER, [](DncWindow* w) {
    DncSetItemText(w, DNC_ID_PROGRAM_NUMBER, "42");
    DncClick(w, DNC_IDOK);
  });
  script_.Answer(DNC_IDNO);
  DeleteSingleProgramAndSetup();
  // The question comes before the line is opened for the request, so a No leaves no trace on it.
  EXPECT_TRUE(sim_.FromPc().empty());
}

TEST_F(TransferTest, MarkedProgramsAreDeletedInNameOrderWhateverTheCommunicationType) {
  Configure(2);
  sim_.store.Write("programs/O0002", "A\r\n");
  sim_.store.Write("programs/O0010", "B\r\n");
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    // Marked in reverse order, to show that the order of deletion comes from the list and not from
    // the marking.
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 1);  // O0010
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);  // O0002
    DncClick(w, DNC_IDOK);
  });
  DeleteMutiProgramsAndSetup();
  const Bytes from_pc = sim_.FromPc();
  // One unbroken run of bytes: the name O0002, EOT, then a new ENQ, header and the name O0010. It
  // proves the order and that each program has an exchange of its own.
  const Bytes first = Concat({Data("O0002"), B({0x04, 0x05}), Header('D', 'P', ""), Data("O0010")});
  EXPECT_TRUE(Contains(from_pc, first));
  EXPECT_FALSE(sim_.store.Exists("programs/O0002"));
  EXPECT_FALSE(sim_.store.Exists("programs/O0010"));
  EXPECT_TRUE(script_.boxes.empty());
}

// ---- Failures and their summaries --------------------------------------------

struct FailureCase {
  // One row for a failed operation: the fault, the function that starts the operation, the
  // question it asks first, and the errors in the order they are shown.
  const char* name;
  sim::Fault fault;
  void (*run)(test::Script&);
  const char* question;  // asked before the transfer, nullptr for none
  std::vector<int> errors;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

void SendO12(test::Script&) { SendProgramAndSetup("O12"); }
void ViewDirectory(test::Script& script) {
  script.OnOpen(DNC_TEMPLATE_DIRECTORY_VIEW, [](DncWindow* w) { DncClick(w, DNC_IDOK); });
  ReceiveDirectory(nullptr);
}
void ReceiveFirst(test::Script& script) {
  // Needed because the test has already written O12 into the program directory, so the reception
  // asks before it replaces the file.
  script.Answer(DNC_IDYES);  // overwrite the local O12
  script.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  ReceiveProgramAndSetup();
}
void DeleteO12(test::Script& script) {
  script.OnOpen(DNC_TEMPLATE_PROGRAM_NUMBER, [](DncWindow* w) {
    // Typed as 12, the number becomes O0012, which is the name the question in the table shows.
    DncSetItemText(w, DNC_ID_PROGRAM_NUMBER, "12");
    DncClick(w, DNC_IDOK);
  });
  script.Answer(DNC_IDYES);
  DeleteSingleProgramAndSetup();
}

class FailureTest : public TransferTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  FailureTest() : TransferTest(WithFault(GetParam().fault)) {}
};

TEST_P(FailureTest, LinkMessageIsFollowedByTheSummary) {
  // The files for all operations are prepared in each row, so the fault is the one thing that can
  // make a run fail.
  programs_.Write("O12", "O12\r\n");
  MakeSetupFiles("O12");
  sim_.store.Write("programs/O12", "O12\r\n");
  script_.ExpectErrors(GetParam().errors);
  GetParam().run(script_);
  std::vector<std::string> expected;
  if (GetParam().question != nullptr) expected.emplace_back(GetParam().question);
  for (const std::string& text : test::ErrorTexts(GetParam().errors)) expected.push_back(text);
  EXPECT_EQ(script_.boxes, expected);
  // The host reads the same messages afterwards, each error with its number.
  std::vector<Shown> shown;
  // A question has no error number and is recorded with -1, ahead of the errors, as it was shown
  // first.
  if (GetParam().question != nullptr) shown.push_back({-1, GetParam().question});
  for (int code : GetParam().errors) {
    shown.push_back({code, std::string(ErrorMessage(ErrorFromNumber(code)))});
  }
  EXPECT_EQ(ShownMessages(), shown);
  EXPECT_EQ(DncResultUnanswered(), 0);
}

// The last code names the operation that failed: 36 for sending, 34 for receiving, 35 for
// deleting. The code before it says what happened on the link.
INSTANTIATE_TEST_SUITE_P(
    Summaries, FailureTest,
    ::testing::Values(
        // The setup data are not sent after a failed program.
        FailureCase{"SendNotAcknowledged", {sim::FaultKind::kIgnoreEnq}, &SendO12, nullptr, {41, 36}},
        FailureCase{"SendRefused", {sim::FaultKind::kRefuseBlock, 1}, &SendO12, nullptr, {27, 36}},
        FailureCase{"DirectoryNeverStarts", {sim::FaultKind::kNoAnswer}, &ViewDirectory, nullptr, {43, 34}},
        FailureCase{"DirectoryWithoutBlock", {sim::FaultKind::kNoBlock}, &ViewDirectory, nullptr, {25, 34}},
        FailureCase{"ProgramWithBadCheck", {sim::FaultKind::kWrongCheck, 0, 1, 0, 2}, &ReceiveFirst,
                    "O12: File Already Exists.\nDo You Wish To Overwrite It?", {28, 25, 34}},
        FailureCase{"DeleteRefused", {sim::FaultKind::kRefuseBlock, 1}, &DeleteO12,
                    "Are you sure? You want to delete Part Program: O0012?", {27, 35}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What the host reads after an export -----------------------------------

TEST_F(TransferTest, EachExportThatShowsStartsTheRecordAfreshAndOthersKeepIt) {
  script_.ExpectErrors({30});
  EXPECT_EQ(SendProgramAndSetup("O99"), 2);
  const std::vector<Shown> missing = {{30, "Can not Open File"}};
  EXPECT_EQ(ShownMessages(), missing);
  // Calls that show nothing leave the record as it was.
  SetupConfig("", programs_.path().c_str(), "", 1, 0, 0, 0);
  EXPECT_EQ(IsDirectoryExist(programs_.path().c_str()), 1);
  DncPortError();
  EXPECT_EQ(ShownMessages(), missing);

  programs_.Write("O12", "O12\r\n");
  // A send that shows no box still starts a new record, so the message about O99 is gone
  // afterwards.
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_TRUE(ShownMessages().empty());
  // This text is not one of the numbered errors, so it is expected by its wording and recorded
  // with code -1.
  script_.Expect("Require MS-DOS velda.pif file.");
  EXPECT_EQ(VeldaFrom(), 1);
  EXPECT_EQ(ShownMessages(), (std::vector<Shown>{{-1, "Require MS-DOS velda.pif file."}}));
}

TEST_F(TransferTest, DialogLeftWaitingByTheDriverCountsAsUnanswered) {
  // With no action and this permission Script leaves the dialog alone. The library then closes it
  // as cancelled and counts it as unanswered.
  script_.Optional(DNC_TEMPLATE_PROGRAM_NUMBER);
  DeleteSingleProgramAndSetup();  // the number dialog opens; nobody types
  EXPECT_EQ(DncResultUnanswered(), 1);
  EXPECT_TRUE(ShownMessages().empty());
  EXPECT_EQ(sim_.FromPc().size(), 0u);
  // The second run is answered in full. Its count of 0 shows that the number starts again with
  // each such export.
  DeleteO12(script_);
  EXPECT_EQ(DncResultUnanswered(), 0);
}

TEST_F(TransferTest, ADialogTheTestGaveNoActionFailsIt) {
  // 131 is the number of the program number dialog's template, written out because Script puts it
  // into the failure text.
  EXPECT_NONFATAL_FAILURE(DeleteSingleProgramAndSetup(),
                          "dialog 131 opened, which the test did not expect");
}

// Each expectation lets one box through: the same message a second time
// fails as well.
TEST_F(TransferTest, AnOkBoxTheTestDidNotExpectFailsIt) {
  EXPECT_NONFATAL_FAILURE(SendProgramAndSetup("O77"),
                          "a message box the test did not expect: Can not Open File");
  // Allows one box, which the next call uses up, so the call after that fails again.
  script_.ExpectErrors({30});
  SendProgramAndSetup("O77");
  EXPECT_NONFATAL_FAILURE(SendProgramAndSetup("O77"),
                          "a message box the test did not expect: Can not Open File");
}

// A plain TEST with no Script object, so no automation driver is installed and the box has nobody
// to answer it.
TEST(ResultsTest, BoxWithNobodyToAskIsUnansweredAndReadBackInPieces) {
  const std::string velda = "Require MS-DOS velda.pif file.";
  setenv("TESSALY_UI", "headless", 1);  // no window even where a display is
  EXPECT_EQ(VeldaFrom(), 1);             // no driver: written to standard error
  EXPECT_EQ(DncResultUnanswered(), 1);
  char buf[8] = "x";
  // There is one message, at index 0, so 1 and -1 lie just outside the range on either side.
  EXPECT_EQ(DncResultMessageCode(1), -1);
  EXPECT_EQ(DncResultMessageCode(-1), -1);
  EXPECT_EQ(DncResultMessageText(1, buf, sizeof buf), -1);
  EXPECT_EQ(DncResultMessageText(0, nullptr, 0), static_cast<int>(velda.size()));
  // A buffer of 8 takes 7 characters and the NUL. The return value is the number copied, not the
  // full length that the call without a buffer gives.
  EXPECT_EQ(DncResultMessageText(0, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "Require");
}

// ---- Blocks that break off --------------------------------------------------

// The program's answer is the second exchange, after the directory's.
sim::Options ProgramAnswerFault(sim::FaultKind kind, int block, int count, std::size_t block_size) {
  sim::Options options;
  options.block_size = block_size;
  // The fault strikes in the answer to the program request; `block` counts from 0.
  options.faults = {sim::Fault{kind, block, count, 0, 2}};
  return options;
}

// One row for a block that breaks off, with the simulator options that cause it and the messages
// the reception must show.
struct BrokenBlockCase {
  const char* name;
  sim::Options options;
  const char* program;
  std::vector<int> errors;
};

void PrintTo(const BrokenBlockCase& c, std::ostream* out) { *out << c.name; }

class BrokenBlockTest : public TransferTest, public ::testing::WithParamInterface<BrokenBlockCase> {
 protected:
  BrokenBlockTest() : TransferTest(GetParam().options) {}
};

// A broken block is never taken for the end of the program: the link
// aborts, the reception fails with its messages shown once each, and no
// setup data are asked for.
TEST_P(BrokenBlockTest, AbortsTheReceptionAndAsksForNoSetupData) {
  const BrokenBlockCase& c = GetParam();
  sim_.store.Write(std::string("programs/") + c.program,
                   "O0077 (PART)\nG90 G70\nG92 X50. Y40.\nG00 X1.5 Y2.\nM30\n");
  script_.ExpectErrors(c.errors);
  ReceiveTheFirstProgram(script_);
  EXPECT_EQ(script_.boxes, test::ErrorTexts(c.errors));
  EXPECT_TRUE(Contains(sim_.FromPc(), B({0x10, 0x04})));
  // The setup name is the program's with S in place of O: c.program + 1 skips the letter, so O0077
  // gives S0077.
  EXPECT_FALSE(Contains(sim_.FromPc(), Header('R', 'S', std::string("S") + (c.program + 1))));
}

// With blocks of 21 bytes, block 0 takes the first two lines, 13 + 8 characters. The count of 21
// then covers STX and 20 characters of the next block, so EOT stands where the 21st was due.
INSTANTIATE_TEST_SUITE_P(
    Receptions, BrokenBlockTest,
    ::testing::Values(
        // Block 1 is STX "G92 X50. Y40.\nG00 X1" EOT DEL.
        BrokenBlockCase{"EotInsideTheSecondBlock",
                        ProgramAnswerFault(sim::FaultKind::kEotInsideBlock, 1, 21, 21), "O0077",
                        {25, 34}},
        // 3000 bytes beyond the data and no ETX overrun the block buffer.
        BrokenBlockCase{"BlockWithoutEtxOverrunsTheBuffer",
                        ProgramAnswerFault(sim::FaultKind::kRunOnBlock, 0, 3000, 256), "O0078",
                        {20, 25, 34}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
