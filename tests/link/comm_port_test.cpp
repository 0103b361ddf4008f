#include "link/comm_port.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "config/error_reports.h"
#include "link/scripted_port.h"
#include "link/serial.h"
#include "platform/pseudo_terminal.h"
#include "platform/termios_port.h"
#include "support/recording_driver.h"

namespace tessaly {
namespace {

using platform::PseudoTerminal;
using platform::Queue;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kInvalidHandle = "Invalid Communication Handle";

PseudoTerminal NewPseudoTerminal() {
  PseudoTerminal pty = platform::OpenPseudoTerminal();
  EXPECT_NE(pty.master, nullptr) << "no pseudo-terminal could be made";
  return pty;
}

// The library's port is the slave of a pseudo-terminal; the test holds the
// master as the far end of the line.
class CommOnPseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(pty_.master, nullptr); }
  void TearDown() override { port_.Line().Attach(nullptr); }

  // Reads `count` bytes with SerialReadByte, waiting for each at most
  // `patience_ms`.
  std::vector<int> ReadAtLibrary(std::size_t count,
                                 platform::Millis patience_ms = platform::kForever) {
    std::vector<int> bytes;
    while (bytes.size() < count && port_.Line().Port()->WaitReadable(patience_ms)) {
      const ReceivedByte byte = port_.Line().SerialReadByte();
      if (!byte) break;
      bytes.push_back(*byte);
    }
    return bytes;
  }

  std::vector<int> ReadAtMaster(std::size_t count) {
    std::vector<int> bytes;
    while (bytes.size() < count && pty_.master->WaitReadable(platform::kForever)) {
      bytes.push_back(pty_.master->ReadByte());
    }
    return bytes;
  }

  test::RecordingDriver driver_;
  PseudoTerminal pty_ = NewPseudoTerminal();
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
};

struct CodeCase {
  const char* name;
  int baud_code, byte_size_code, parity_code, stop_bits_code;
  int baud;
  speed_t speed;
  tcflag_t byte_size;  // CS5..CS8
  tcflag_t parity;     // PARENB, PARODD
  int stop_bits;
};

class OpenCommCodes : public CommOnPseudoTerminal, public ::testing::WithParamInterface<CodeCase> {};

// A pseudo-terminal keeps baud rate and stop bits as set but always runs at
// eight bits without parity, so the line shows those two columns.
TEST_P(OpenCommCodes, SetTheLineOfARealTerminal) {
  const CodeCase& c = GetParam();
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, c.baud_code, c.byte_size_code, c.parity_code,
                     c.stop_bits_code),
            1);
  const platform::PortResult<platform::LineSettings> line = port_.Line().Port()->GetSettings();
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(line.value().baud, c.baud);
  EXPECT_EQ(line.value().stop_bits, c.stop_bits);
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

// All four columns as the driver is handed them.
TEST_P(OpenCommCodes, ReachTheDriverAsTheirRow) {
  const CodeCase& c = GetParam();
  termios current{};
  termios out{};
  ASSERT_TRUE(platform::MakeTermios(
      current, LineSettingsFromCodes(c.baud_code, c.byte_size_code, c.parity_code, c.stop_bits_code),
      out));
  EXPECT_EQ(cfgetospeed(&out), c.speed);
  EXPECT_EQ(cfgetispeed(&out), c.speed);
  EXPECT_EQ(out.c_cflag & CSIZE, c.byte_size);
  EXPECT_EQ(out.c_cflag & (PARENB | PARODD), c.parity);
  EXPECT_EQ((out.c_cflag & CSTOPB) != 0, c.stop_bits == 2);
}

INSTANTIATE_TEST_SUITE_P(
    , OpenCommCodes,
    ::testing::Values(
        CodeCase{"code1", 1, 1, 1, 1, 110, B110, CS5, 0, 1},
        CodeCase{"code2", 2, 2, 2, 2, 300, B300, CS6, PARENB | PARODD, 2},
        CodeCase{"code3", 3, 3, 3, 3, 600, B600, CS7, PARENB, 2},
        CodeCase{"code4", 4, 4, 4, 4, 1200, B1200, CS8, 0, 2},
        CodeCase{"code5", 5, 5, 5, 5, 2400, B2400, CS8, 0, 2},
        CodeCase{"code6", 6, 6, 6, 6, 4800, B4800, CS8, 0, 2},
        CodeCase{"code7", 7, 7, 7, 7, 9600, B9600, CS8, 0, 2},
        CodeCase{"code8", 8, 8, 8, 8, 19200, B19200, CS8, 0, 2},
        CodeCase{"unknownCodes", 9, 0, 0, 0, 4800, B4800, CS8, 0, 2},
        CodeCase{"negativeCodes", -1, -1, -1, -1, 4800, B4800, CS8, 0, 2},
        CodeCase{"columnsApart", 8, 1, 2, 1, 19200, B19200, CS5, PARENB | PARODD, 1},
        CodeCase{"columnsApartAgain", 1, 3, 3, 9, 110, B110, CS7, PARENB, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommOnPseudoTerminal, HeldPortCannotBeCheckedFreePortCan) {
  PseudoTerminal other = NewPseudoTerminal();
  EXPECT_EQ(port_.CheckComm(pty_.slave_path), 1);
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 4, 1), 1);
  const platform::SerialPort* held = port_.Line().Port();
  EXPECT_EQ(port_.CheckComm(pty_.slave_path), 0);
  EXPECT_EQ(port_.CheckComm(other.slave_path), 1);
  EXPECT_EQ(port_.Line().Port(), held);
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(CommOnPseudoTerminal, CloseCommFreesThePortOnce) {
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 4, 1), 1);
  EXPECT_EQ(port_.CloseComm(), 1);
  EXPECT_EQ(port_.Line().Port(), nullptr);
  EXPECT_EQ(port_.CheckComm(pty_.slave_path), 1);
  EXPECT_EQ(port_.CloseComm(), 0);
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(CommOnPseudoTerminal, SecondOpenReleasesTheFirstPort) {
  PseudoTerminal other = NewPseudoTerminal();
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 4, 1), 1);
  ASSERT_EQ(port_.OpenComm(other.slave_path, 7, 4, 4, 1), 1);
  EXPECT_EQ(port_.CheckComm(pty_.slave_path), 1);
  EXPECT_EQ(port_.CheckComm(other.slave_path), 0);
  // Reopening the port it holds works as well.
  EXPECT_EQ(port_.OpenComm(other.slave_path, 7, 4, 4, 1), 1);
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(CommOnPseudoTerminal, PortsThatCannotBeOpened) {
  const platform::OpenedPort holder = platform::OpenSerialPort(pty_.slave_path);
  ASSERT_TRUE(holder.ok());
  for (const std::string port : {"/nonexistent/ttyX", "/dev/null", pty_.slave_path.c_str()}) {
    SCOPED_TRACE(port);
    driver_.Clear();
    EXPECT_EQ(port_.CheckComm(port), 0);
    EXPECT_THAT(driver_.Messages(), IsEmpty());
    EXPECT_EQ(port_.OpenComm(port, 7, 4, 4, 1), 0);
    EXPECT_EQ(port_.Line().Port(), nullptr);
    EXPECT_THAT(driver_.Messages(), ElementsAre(test::ShownMessage{kInvalidHandle, 0}));
  }
}

TEST_F(CommOnPseudoTerminal, ReadWithNothingWaitingGivesNone) {
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 4, 1), 1);
  EXPECT_EQ(port_.Line().SerialReadByte(), std::nullopt);
  EXPECT_TRUE(port_.Line().PurgeQueue(1).ok());
  EXPECT_TRUE(port_.Line().PurgeQueue(0).ok());
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

TEST_F(CommOnPseudoTerminal, HighBytesArriveAsTheirValues) {
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 4, 1), 1);
  const std::uint8_t bytes[] = {0x93, 0xFF};
  ASSERT_EQ(pty_.master->Write(bytes, sizeof bytes).value_or(0), 2U);
  EXPECT_THAT(ReadAtLibrary(2), ElementsAre(147, 255));
}

// Every value crosses unchanged both ways: no echo, no CR/LF translation,
// no signal or flow-control character taken out, no top bit stripped.
TEST_F(CommOnPseudoTerminal, LineIsByteTransparentBothWays) {
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 4, 1), 1);
  std::vector<std::uint8_t> up(256);
  std::iota(up.begin(), up.end(), 0);
  const std::vector<std::uint8_t> down(up.rbegin(), up.rend());
  const std::vector<int> expect_up(up.begin(), up.end());
  const std::vector<int> expect_down(down.begin(), down.end());

  ASSERT_EQ(pty_.master->Write(up.data(), up.size()).value_or(0), 256U);
  EXPECT_EQ(ReadAtLibrary(256), expect_up);
  ASSERT_EQ(port_.Line().fXmitBuffer(down.data(), down.size()).value_or(0), 256u);
  // An echo of the bytes sent up would arrive here first.
  EXPECT_EQ(ReadAtMaster(256), expect_down);
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

// Another program left software flow control on, as a Linux tty starts:
// the kernel would take 0x11 and 0x13 off the line as XON and XOFF.
TEST_F(CommOnPseudoTerminal, FlowControlCharactersLeftOnByAnotherProgramArriveAsData) {
  {
    const int fd = ::open(pty_.slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    tio.c_iflag |= IXON | IXOFF | IXANY;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
    ::close(fd);
  }
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 0, 1), 1);
  // A block that holds both, then one whose check character is XOFF.
  const std::vector<std::uint8_t> blocks = {0x02, 0x41, 0x11, 0x42, 0x13, 0x43, 0x03, 0x41,
                                            0x02, 'P',  '@',  0x03, 0x13};
  ASSERT_EQ(pty_.master->Write(blocks.data(), blocks.size()).value_or(0), blocks.size());
  ASSERT_EQ(ReadAtLibrary(blocks.size(), 10000), std::vector<int>(blocks.begin(), blocks.end()));
  // And they leave the library unchanged, without holding its output back.
  ASSERT_EQ(port_.Line().fXmitBuffer(blocks.data(), blocks.size()).value_or(0), blocks.size());
  EXPECT_EQ(ReadAtMaster(blocks.size()), std::vector<int>(blocks.begin(), blocks.end()));
}

// The port takes what the driver holds in one read and hands it out byte by
// byte: what it holds still counts as waiting, and a purge discards it too.
TEST_F(CommOnPseudoTerminal, BytesTakenFromTheDriverStillWaitUntilPurged) {
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 4, 1), 1);
  const std::uint8_t bytes[] = {'a', 'b', 'c', 'd'};
  ASSERT_EQ(pty_.master->Write(bytes, sizeof bytes).value_or(0), 4U);
  ASSERT_THAT(ReadAtLibrary(1), ElementsAre('a'));
  EXPECT_TRUE(port_.Line().Port()->Ready());
  EXPECT_EQ(port_.Line().SerialReadByte(), 'b');
  EXPECT_EQ(port_.Line().Port()->TakeStatus().input_queued, 2U);
  EXPECT_TRUE(port_.Line().PurgeQueue(1).ok());
  EXPECT_FALSE(port_.Line().Port()->Ready());
  EXPECT_EQ(port_.Line().SerialReadByte(), std::nullopt);
  EXPECT_EQ(port_.Line().Port()->TakeStatus().input_queued, 0U);
}

// The far end reads nothing, so the pseudo-terminal's buffers fill up: the
// port's write gives up after its time on the clock with what went out.
TEST_F(CommOnPseudoTerminal, WriteToALineThatStopsTakingBytesEndsAfterItsTimeOut) {
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 0, 1), 1);
  platform::ManualClock clock{0};
  platform::InstallClock(&clock);
  const std::vector<std::uint8_t> flood(1 << 20, 'x');
  const platform::PortResult<std::size_t> written =
      port_.Line().Port()->Write(flood.data(), flood.size(), 200);
  platform::InstallClock(nullptr);
  ASSERT_TRUE(written.ok());
  EXPECT_LT(written.value(), flood.size());
  EXPECT_EQ(clock.NowMs(), 200);
  EXPECT_FALSE(port_.Line().Port()->HungUp());
}

// Once the far end is gone the port says so as soon as it is asked for a
// byte, and offers no descriptor that would wake every wait at once.
TEST_F(CommOnPseudoTerminal, PortSeesTheFarEndGo) {
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 0, 1), 1);
  EXPECT_FALSE(port_.Line().Port()->HungUp());
  pty_.master.reset();
  EXPECT_FALSE(port_.Line().Port()->Ready());
  EXPECT_TRUE(port_.Line().Port()->HungUp());
  EXPECT_EQ(port_.Line().Port()->PollDescriptor(), -1);
  EXPECT_EQ(port_.Line().SerialReadByte(), std::nullopt);
  const std::uint8_t byte = 'A';
  EXPECT_FALSE(port_.Line().fXmitBuffer(&byte, 1).ok());
  EXPECT_THAT(driver_.Messages(), IsEmpty());
  EXPECT_EQ(port_.CloseComm(), 1);
}

// A reader that knows more bytes are coming lets waits sleep through fewer
// of them; what has come can still be read at any time.
TEST_F(CommOnPseudoTerminal, ReadThresholdLetsWaitsSleepThroughFewerBytes) {
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 0, 1), 1);
  port_.Line().Port()->SetReadThreshold(3);
  // The terminal takes bytes over on its own time.
  auto arrive = [this](std::uint8_t byte, std::size_t then_queued) {
    ASSERT_EQ(pty_.master->Write(&byte, 1).value_or(0), 1U);
    for (int i = 0; i < 1000 && port_.Line().Port()->TakeStatus().input_queued < then_queued; ++i) {
      platform::TheClock().SleepMs(1);
    }
    ASSERT_EQ(port_.Line().Port()->TakeStatus().input_queued, then_queued);
  };
  arrive('A', 1);
  arrive('B', 2);
  EXPECT_FALSE(port_.Line().Port()->Ready());
  EXPECT_FALSE(port_.Line().Port()->WaitReadable(50));
  arrive('C', 3);
  EXPECT_TRUE(port_.Line().Port()->Ready());
  EXPECT_EQ(ReadAtLibrary(3, 1000), (std::vector<int>{'A', 'B', 'C'}));
  arrive('D', 1);
  EXPECT_EQ(port_.Line().SerialReadByte(), 'D');
}

// A wait on the real clock learns of the hang-up from poll() itself and
// ends at once, before anything was read.
TEST_F(CommOnPseudoTerminal, WaitSeesTheFarEndGo) {
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 0, 1), 1);
  pty_.master.reset();
  EXPECT_FALSE(port_.Line().Port()->WaitReadable(60000));
  EXPECT_TRUE(port_.Line().Port()->HungUp());
  EXPECT_EQ(port_.CloseComm(), 1);
}

TEST_F(CommOnPseudoTerminal, OpenDiscardsWhatArrivedBefore) {
  const std::uint8_t stale[] = {'o', 'l', 'd'};
  ASSERT_EQ(pty_.master->Write(stale, sizeof stale).value_or(0), 3U);
  {
    // Held until the stale bytes are there to be discarded.
    const platform::OpenedPort peek = platform::OpenSerialPort(pty_.slave_path);
    ASSERT_TRUE(peek.ok());
    ASSERT_TRUE(peek.value()->WaitReadable(platform::kForever));
  }
  ASSERT_EQ(port_.OpenComm(pty_.slave_path, 7, 4, 4, 1), 1);
  EXPECT_EQ(port_.Line().SerialReadByte(), std::nullopt);
}

// The steps after the open, on a port that fails them on request.
class OpenCommSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallPortOpener([this](const std::string& name) {
      opened_.push_back(name);
      return std::make_unique<test::ScriptedPort>(script_);
    });
  }
  void TearDown() override {
    port_.Line().Attach(nullptr);
    platform::InstallPortOpener({});
  }

  test::RecordingDriver driver_;
  test::PortScript script_;
  std::vector<std::string> opened_;
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
};

TEST_F(OpenCommSteps, SuccessfulOpenPurgesSizesQueuesAndAppliesTheCodes) {
  ASSERT_EQ(port_.OpenComm("COM2", 2, 2, 2, 1), 1);
  EXPECT_THAT(opened_, ElementsAre("COM2"));
  EXPECT_TRUE(script_.open);
  EXPECT_THAT(script_.purged, ::testing::UnorderedElementsAre(Queue::kInput, Queue::kOutput));
  EXPECT_EQ(script_.input_queue_size, 2048u);
  EXPECT_EQ(script_.output_queue_size, 2048u);
  EXPECT_EQ(script_.applied, LineSettingsFromCodes(2, 2, 2, 1));
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

struct StepFailure {
  const char* name;
  bool test::PortScript::*fails;
  const char* message;
};

class OpenCommStepFails : public OpenCommSteps,
                          public ::testing::WithParamInterface<StepFailure> {};

TEST_P(OpenCommStepFails, ShowsItsMessageAndClosesThePort) {
  script_.*GetParam().fails = true;
  EXPECT_EQ(port_.OpenComm("COM1", 7, 4, 4, 1), 0);
  EXPECT_EQ(port_.Line().Port(), nullptr);
  EXPECT_FALSE(script_.open);
  EXPECT_THAT(driver_.Messages(), ElementsAre(test::ShownMessage{GetParam().message, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    , OpenCommStepFails,
    ::testing::Values(
        StepFailure{"queueSizes", &test::PortScript::queue_sizes_fail, "Fail to setup comm."},
        StepFailure{"getSettings", &test::PortScript::get_settings_fails, "Fail to Getcomm State."},
        StepFailure{"applySettings", &test::PortScript::apply_settings_fails,
                    "Fail to Setup comm State."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenCommSteps, CloseDiscardsBothQueuesEvenWhenEmpty) {
  ASSERT_EQ(port_.OpenComm("COM1", 7, 4, 4, 1), 1);
  script_.purged.clear();
  EXPECT_EQ(port_.CloseComm(), 1);
  EXPECT_THAT(script_.purged, ::testing::UnorderedElementsAre(Queue::kInput, Queue::kOutput));
  EXPECT_FALSE(script_.open);
}

}  // namespace
}  // namespace tessaly
