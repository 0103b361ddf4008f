// Serial device servers as ports: names, the Telnet COM-PORT bytes, and the
// ports against Debian's ser2net on loopback in front of a pseudo-terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "link/comm_port.h"
#include "link/serial.h"
#include "platform/network_port.h"
#include "platform/telnet_com_port.h"
#include "support/loopback.h"
#include "support/recording_driver.h"
#include "support/ser2net.h"

namespace tessaly {
namespace {

using platform::LineSettings;
using platform::NetworkAddress;
using platform::Parity;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Bytes = std::vector<std::uint8_t>;

std::string PortRefused(const std::string& name, const std::string& port) {
  return name + ": the port \"" + port + "\" is not a number from 1 to 65535";
}

TEST(NetworkName, GivesSchemeHostAndPort) {
  const struct {
    std::string name;
    std::optional<NetworkAddress> address;
    std::string error;
  } cases[] = {
      {"socket://127.0.0.1:2001", NetworkAddress{false, "127.0.0.1", "2001"}, ""},
      {"rfc2217://server.local:7000", NetworkAddress{true, "server.local", "7000"}, ""},
      {"rfc2217://[::1]:7000", NetworkAddress{true, "::1", "7000"}, ""},
      {"socket://127.0.0.1", std::nullopt, "socket://127.0.0.1: not HOST:PORT"},
      {"rfc2217://:7000", std::nullopt, "rfc2217://:7000: not HOST:PORT"},
      {"socket://host:", std::nullopt, "socket://host:: not HOST:PORT"},
      {"/dev/ttyS0", std::nullopt, ""},
      {"socket:/h:1", std::nullopt, ""},
      // Schemes in any case, as the serial libraries take them.
      {"SOCKET://h:1", NetworkAddress{false, "h", "1"}, ""},
      {"RFC2217://h:65535", NetworkAddress{true, "h", "65535"}, ""},
      {"Rfc2217://h:00080", NetworkAddress{true, "h", "80"}, ""},
      // Anything but a number from 1 to 65535 would open some other port
      // (the resolver wraps numbers and looks up service names).
      {"socket://127.0.0.1:65536", std::nullopt, PortRefused("socket://127.0.0.1:65536", "65536")},
      {"socket://127.0.0.1:65537", std::nullopt, PortRefused("socket://127.0.0.1:65537", "65537")},
      {"socket://h:99999", std::nullopt, PortRefused("socket://h:99999", "99999")},
      {"socket://h:4294967297", std::nullopt, PortRefused("socket://h:4294967297", "4294967297")},
      {"socket://h:0", std::nullopt, PortRefused("socket://h:0", "0")},
      {"socket://h:telnet", std::nullopt, PortRefused("socket://h:telnet", "telnet")},
      {"socket://h:+23", std::nullopt, PortRefused("socket://h:+23", "+23")},
      {"socket://h:-1", std::nullopt, PortRefused("socket://h:-1", "-1")},
      {"socket://h: 23", std::nullopt, PortRefused("socket://h: 23", " 23")},
      {"socket://h:0x17", std::nullopt, PortRefused("socket://h:0x17", "0x17")},
      {"rfc2217://h:2001?timeout=1", std::nullopt,
       PortRefused("rfc2217://h:2001?timeout=1", "2001?timeout=1")},
      {"socket://", std::nullopt, "socket://: not HOST:PORT"},
      {"SOCKET://h", std::nullopt, "SOCKET://h: not HOST:PORT"},
  };
  for (const auto& c : cases) {
    const auto parsed = platform::ParseNetworkName(c.name);
    EXPECT_EQ(parsed.value_or(std::nullopt), c.address) << c.name;
    EXPECT_EQ(parsed.reason(), c.error) << c.name;
  }
}

TEST(TelnetComPort, DataIsEscapedAndLineCommandsCarryTheSettings) {
  Bytes wire;
  platform::AppendEscaped(Bytes{0x41, 0xFF, 0x00, 0xFF, 0xFF}, wire);
  EXPECT_EQ(wire, (Bytes{0x41, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));

  const LineSettings settings{19200, 7, Parity::kEven, 2};
  EXPECT_EQ(platform::LineSettingsCommands(settings),
            (Bytes{255, 250, 44, 1, 0, 0, 0x4B, 0x00, 255, 240,  // baud, 4 bytes big-endian
                   255, 250, 44, 2, 7, 255, 240,                 // data size
                   255, 250, 44, 3, 3, 255, 240,                 // parity: 1 none 2 odd 3 even
                   255, 250, 44, 4, 2, 255, 240}));              // stop size
}

struct DecodeCase {
  const char* name;
  Bytes in;
  Bytes data;
  Bytes reply;
};

class TelnetDecoding : public ::testing::TestWithParam<DecodeCase> {};

// Whole and one byte at a time, as the network may cut it.
TEST_P(TelnetDecoding, TakesCommandsOutOfTheData) {
  for (const bool bytewise : {false, true}) {
    platform::TelnetDecoder decoder;
    std::deque<std::uint8_t> data;
    Bytes reply;
    if (bytewise) {
      for (const std::uint8_t byte : GetParam().in) decoder.Decode({&byte, 1}, data, reply);
    } else {
      decoder.Decode(GetParam().in, data, reply);
    }
    EXPECT_THAT(data, ElementsAreArray(GetParam().data)) << bytewise;
    EXPECT_EQ(reply, GetParam().reply) << bytewise;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetDecoding,
    ::testing::Values(
        DecodeCase{"doubled_iac", {1, 255, 255, 2, 255, 255}, {1, 255, 2, 255}, {}},
        // What we offered or want is taken without a word; everything else
        // is declined, once.
        DecodeCase{"offers",
                   {255, 253, 44, 255, 253, 0, 255, 251, 0, 255, 251, 3, 'A'},
                   {'A'},
                   {}},
        DecodeCase{"declined",
                   {255, 253, 24, 255, 251, 1, 255, 253, 24, 255, 251, 1, 'B'},
                   {'B'},
                   {255, 252, 24, 255, 254, 1}},
        DecodeCase{"refusals_unanswered", {255, 254, 0, 255, 252, 3}, {}, {}},
        // Sub-negotiations (a modem state notice, with a doubled IAC in its
        // value) and commands without an option carry no data.
        DecodeCase{"sub_and_nop",
                   {'x', 255, 250, 44, 107, 255, 255, 255, 240, 255, 241, 'y'},
                   {'x', 'y'},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetComPort, AnswersToTheLineCommandsAreCheckedAgainstTheSettings) {
  const LineSettings settings{9600, 8, Parity::kNone, 2};
  platform::TelnetDecoder decoder;
  std::deque<std::uint8_t> data;
  Bytes reply;
  decoder.Decode(Bytes{255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240,  //
                       255, 250, 44, 102, 8, 255, 240,                 //
                       255, 250, 44, 103, 1, 255, 240},
                 data, reply);
  EXPECT_FALSE(decoder.AllAnswered());
  EXPECT_TRUE(decoder.AnswersAgree(settings));
  decoder.Decode(Bytes{255, 250, 44, 104, 1, 255, 240}, data, reply);
  EXPECT_TRUE(decoder.AllAnswered());
  EXPECT_FALSE(decoder.AnswersAgree(settings));  // one stop bit taken, two asked
  decoder.ForgetAnswers();
  EXPECT_FALSE(decoder.AllAnswered());
  EXPECT_THAT(data, IsEmpty());
}

// A sub-negotiation longer than any answer is dropped whole, and no more of
// it is held than the cap, however long it runs without IAC SE.
TEST(TelnetComPort, OverlongSubNegotiationIsDroppedAndHeldWithinItsCap) {
  const LineSettings settings{9600, 8, Parity::kNone, 2};
  platform::TelnetDecoder decoder;
  std::deque<std::uint8_t> data;
  Bytes reply;
  decoder.Decode(Bytes{255, 250, 44, 101, 0, 0, 0x25, 0x80}, data, reply);
  decoder.Decode(Bytes(1 << 20, 0x80), data, reply);
  EXPECT_LE(decoder.SubNegotiationHeld(), platform::TelnetDecoder::kMaxSubNegotiation);
  decoder.Decode(Bytes{255, 240, 'A',                           // the end of the long one
                       255, 250, 44, 102, 8, 255, 240,          //
                       255, 250, 44, 103, 1, 255, 240,          //
                       255, 250, 44, 104, 2, 255, 240, 'B'},
                 data, reply);
  EXPECT_THAT(data, ElementsAre('A', 'B'));
  EXPECT_FALSE(decoder.AllAnswered());  // the baud rate's answer was the one dropped
  decoder.Decode(Bytes{255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240}, data, reply);
  EXPECT_TRUE(decoder.AllAnswered());
  EXPECT_TRUE(decoder.AnswersAgree(settings));
  EXPECT_THAT(reply, IsEmpty());
}

// What a purge or a wait for answers reads: the data goes, the negotiation
// is answered and the line answers are taken as ever.
TEST(TelnetComPort, SkimmingDropsTheDataOnly) {
  platform::TelnetDecoder decoder;
  Bytes reply;
  decoder.Skim(Bytes{'x', 255, 255, 255, 253, 24, 'y', 255, 250, 44, 102, 8, 255, 240, 'z'}, reply);
  EXPECT_EQ(reply, (Bytes{255, 252, 24}));
  std::deque<std::uint8_t> data;
  decoder.Decode(Bytes{'A'}, data, reply);
  EXPECT_THAT(data, ElementsAre('A'));
  EXPECT_FALSE(decoder.AnswersAgree({9600, 7, Parity::kNone, 2}));  // eight bits answered
}

// What a server says is shown as a reason: printable, on one line, bounded.
TEST(TelnetComPort, ServerWordsArePrintableAndBounded) {
  const auto bytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  const std::string most(platform::kMostServerWords, 'y');
  const struct {
    const char* name;
    Bytes said;
    std::string words;
  } cases[] = {
      {"ser2net's", bytes("Port already in use\r\n"), "Port already in use"},
      {"nothing", {}, ""},
      {"only line ends", bytes("\r\n\r\n"), ""},
      {"controls and eight-bit bytes between words",
       Bytes{0x1B, '[', '2', 'J', 'B', 'u', 's', 'y', 0x07, 0xC3, 0xA9, '\t', '2'}, "[2JBusy 2"},
      {"exactly the most", bytes(most), most},
      {"longer", bytes(most + "yz"), most + "..."},
      {"cut at a gap", bytes(std::string(platform::kMostServerWords - 1, 'y') + "\r\nz"),
       std::string(platform::kMostServerWords - 1, 'y') + "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ServerWords(c.said), c.words) << c.name;
  }
}

// The library's port is a network name; the test holds the master side of
// the pseudo-terminal that ser2net serves.
class OverSer2net : public ::testing::TestWithParam<bool> {
 protected:
  std::string Name() const { return GetParam() ? server_.Rfc2217Name() : server_.RawName(); }

  static Bytes ReadFrom(platform::SerialPort& port, std::size_t count) {
    Bytes bytes;
    while (bytes.size() < count && port.WaitReadable(10000)) {
      const int byte = port.ReadByte();
      if (byte >= 0) bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    return bytes;
  }

  void TearDown() override { port_.CloseComm(); }

  test::RecordingDriver driver_;
  test::Ser2net server_;
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
};

TEST_P(OverSer2net, EveryByteValueCrossesBothWays) {
  ASSERT_EQ(port_.OpenComm(Name(), 7, 4, 0, 0), 1) << port_.PortError();
  Bytes up(256);
  std::iota(up.begin(), up.end(), 0);
  const Bytes down(up.rbegin(), up.rend());
  ASSERT_EQ(port_.Line().fXmitBuffer(up.data(), up.size()).value_or(0), 256u);
  EXPECT_EQ(ReadFrom(*server_.pty.master, 256), up);
  ASSERT_EQ(server_.pty.master->Write(down.data(), down.size()).value_or(0), 256U);
  EXPECT_EQ(ReadFrom(*port_.Line().Port(), 256), down);
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

// ser2net turns a client away until it has let go of the device after the
// last one, so a check must leave it time to do so before the open.
TEST_P(OverSer2net, CheckCommTellsWhetherTheServerAcceptsAConnection) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(port_.CheckComm(Name()), 1);
    EXPECT_EQ(port_.PortError(), "");
    EXPECT_EQ(port_.OpenComm(Name(), 7, 4, 0, 0), 1) << port_.PortError();
    EXPECT_EQ(port_.CloseComm(), 1);
  }
  server_.Stop();
  EXPECT_EQ(port_.CheckComm(Name()), 0);
  const int port = GetParam() ? server_.rfc2217_port : server_.raw_port;
  EXPECT_EQ(port_.PortError(), "127.0.0.1:" + std::to_string(port) + ": Connection refused");
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

// A dropped connection is a hung-up line: no byte, failed writes (the
// link's own messages tell the user), and a wait on it that runs to its
// deadline instead of waking up for nothing.
TEST_P(OverSer2net, ServerGoingAwayHangsTheLineUp) {
  ASSERT_EQ(port_.OpenComm(Name(), 7, 4, 0, 0), 1) << port_.PortError();
  EXPECT_FALSE(port_.Line().SerialLineHungUp());
  server_.Stop();
  EXPECT_FALSE(port_.Line().Port()->WaitReadable(50));
  EXPECT_EQ(port_.Line().SerialReadByte(), std::nullopt);
  EXPECT_TRUE(port_.Line().SerialLineHungUp());
  EXPECT_EQ(port_.Line().Port()->PollDescriptor(), -1);
  EXPECT_FALSE(port_.Line().Port()->CanWrite());
  const std::uint8_t enq = 0x05;
  EXPECT_FALSE(port_.Line().fXmitBuffer(&enq, 1).ok());
  EXPECT_FALSE(port_.Line().SerialWriteByte(enq, 1000).ok());
  EXPECT_EQ(port_.CloseComm(), 1);
  EXPECT_THAT(driver_.Messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Names, OverSer2net, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "rfc2217" : "socket"; });

struct LineCase {
  int baud_code, byte_size_code, parity_code, stop_bits_code;
  LineSettings settings;
};

// Linux keeps a pseudo-terminal at eight bits without parity whatever it is
// told, so the device shows the baud rate and stop bits; that the server
// took byte size and parity too, the open checks in the server's answers.
TEST(Rfc2217OverSer2net, OpenSetsTheServersLineAsTheCodesSay) {
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
  test::RecordingDriver driver;
  test::Ser2net server;
  const LineCase cases[] = {
      {2, 2, 2, 0, {300, 6, Parity::kOdd, 2}},
      {8, 3, 3, 1, {19200, 7, Parity::kEven, 1}},
      {7, 4, 0, 0, {9600, 8, Parity::kNone, 2}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.settings.baud);
    ASSERT_EQ(port_.OpenComm(server.Rfc2217Name(), c.baud_code, c.byte_size_code, c.parity_code,
                       c.stop_bits_code),
              1)
        << port_.PortError();
    // The master of a pseudo-terminal reads the settings of its slave.
    const platform::PortResult<LineSettings> seen = server.pty.master->GetSettings();
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen.value().baud, c.settings.baud);
    EXPECT_EQ(seen.value().stop_bits, c.settings.stop_bits);
    port_.CloseComm();
  }
  EXPECT_THAT(driver.Messages(), IsEmpty());
}

// ser2net turns a second client of a port away: it negotiates, says why and
// closes the connection. The open says so, with the server's words.
TEST(Rfc2217OverSer2net, APortInUseIsTurnedAwayWithTheServersWords) {
  LineTrace trace_;
  ShownErrorReports reports_;
  test::RecordingDriver driver;
  test::Ser2net server;
  CommPort holder{trace_, reports_};
  ASSERT_EQ(holder.OpenComm(server.Rfc2217Name(), 7, 4, 0, 0), 1) << holder.PortError();
  LineTrace second_trace;
  CommPort second{second_trace, reports_};
  EXPECT_EQ(second.OpenComm(server.Rfc2217Name(), 7, 4, 0, 0), 0);
  EXPECT_EQ(second.PortError(),
            server.Rfc2217Name() +
                ": the server closed the connection before it answered the line settings, "
                "saying \"Port already in use\"");
  EXPECT_THAT(driver.Texts(), ElementsAre("Fail to Setup comm State."));
  holder.CloseComm();
}

Bytes Concatenated(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A raw connection's threshold is the socket's low-water mark: a wait
// sleeps through fewer bytes until its deadline, those bytes are read all
// the same, and enough of them, or the server going, end it at once.
TEST(NetworkPortThreshold, AWaitSleepsThroughFewerBytesThanItsThreshold) {
  int server_port = 0;
  const int listener = test::BindLoopback(server_port);
  ::listen(listener, 1);
  platform::OpenedPort opened =
      platform::OpenSerialPort("socket://127.0.0.1:" + std::to_string(server_port));
  ASSERT_TRUE(opened.ok()) << opened.reason();
  platform::SerialPort& line = *opened.value();
  const int server = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  EXPECT_TRUE(line.ThresholdSparesWakeUps());
  platform::Waitable* source = &line;
  platform::Clock& clock = platform::TheClock();
  // The milliseconds a wait of at most `ms` took.
  const auto Wait = [&](platform::Millis ms) {
    const platform::Millis start = clock.NowMs();
    clock.WaitUntil({&source, 1}, start + ms);
    return clock.NowMs() - start;
  };
  const auto ReadAll = [&] {
    Bytes got;
    for (int byte; (byte = line.ReadByte()) >= 0;) got.push_back(static_cast<std::uint8_t>(byte));
    return got;
  };
  const Bytes five{1, 2, 3, 4, 5};
  line.SetReadThreshold(10);
  ASSERT_EQ(::send(server, five.data(), five.size(), 0), 5);
  EXPECT_GE(Wait(200), 200) << "five bytes of ten";
  EXPECT_EQ(ReadAll(), five);
  ASSERT_EQ(::send(server, five.data(), five.size(), 0), 5);
  ASSERT_EQ(::send(server, five.data(), five.size(), 0), 5);
  EXPECT_LT(Wait(20000), 20000) << "ten bytes of ten";
  EXPECT_EQ(ReadAll(), Concatenated(five, five));
  ASSERT_EQ(::send(server, five.data(), 1, 0), 1);
  ::close(server);
  EXPECT_LT(Wait(20000), 20000) << "the server gone";
  EXPECT_EQ(ReadAll(), Bytes{1});
  EXPECT_FALSE(line.CheckPresence().ok());
  ::close(listener);
}

// A Telnet server of the test's own on loopback: it takes one client,
// collects what the client sends until `expected` bytes came, then answers
// with `answer` (nothing, for a server that never answers an option) and
// keeps the connection open until the test ends, or ends it as `ending`
// says.
enum class Ending { kStays, kCloses, kResets };

class ScriptedServer {
 public:
  ScriptedServer(std::size_t expected, Bytes answer, Ending ending = Ending::kStays)
      : listener_(test::BindLoopback(port_)) {
    ::listen(listener_, 1);
    thread_ = std::thread([this, expected, ending, answer = std::move(answer)] {
      client_ = ::accept(listener_, nullptr, nullptr);
      std::uint8_t byte = 0;
      while (received_.size() < expected && ::recv(client_, &byte, 1, 0) == 1) {
        received_.push_back(byte);
      }
      if (!answer.empty()) ::send(client_, answer.data(), answer.size(), MSG_NOSIGNAL);
      if (ending == Ending::kResets) {
        const linger at_once{1, 0};
        ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
      }
      if (ending != Ending::kStays) {
        ::close(client_);
        client_ = -1;
      }
    });
  }
  ~ScriptedServer() {
    if (thread_.joinable()) thread_.join();
    ::close(client_);
    ::close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  // What the client sent; read once the client is done.
  const Bytes& Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  int port_ = 0;
  int listener_;
  int client_ = -1;
  Bytes received_;
  std::thread thread_;
};

// What fOpenComm's codes 7, 4, 0, 0 make of the line: 9600 baud, 8 bits, no
// parity, two stop bits.
const LineSettings k9600Eight{9600, 8, Parity::kNone, 2};

// The client sends its offers and the four line commands, nothing else (no
// modem lines, no flow control, no purge), whether or not they are answered.
TEST(Rfc2217Open, SendsOnlyTheLineSettingsAndWaitsForNoAnswerWithoutEnd) {
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
  test::RecordingDriver driver;
  const Bytes sent = Concatenated(platform::TelnetGreeting(),
                                  platform::LineSettingsCommands(k9600Eight));
  ScriptedServer silent(sent.size(), {});
  EXPECT_EQ(port_.OpenComm(silent.Name(), 7, 4, 0, 0), 1) << port_.PortError();
  EXPECT_EQ(silent.Received(), sent);
  EXPECT_THAT(driver.Messages(), IsEmpty());
  port_.CloseComm();
}

TEST(Rfc2217Open, FailsWhenTheServerTookOtherSettings) {
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
  test::RecordingDriver driver;
  const Bytes sent = Concatenated(platform::TelnetGreeting(),
                                  platform::LineSettingsCommands(k9600Eight));
  // It answers each command, with 4800 baud for the 9600 asked.
  ScriptedServer other(sent.size(), {255, 250, 44, 101, 0, 0, 0x12, 0xC0, 255, 240,  //
                                     255, 250, 44, 102, 8, 255, 240,                 //
                                     255, 250, 44, 103, 1, 255, 240,                 //
                                     255, 250, 44, 104, 2, 255, 240});
  EXPECT_EQ(port_.OpenComm(other.Name(), 7, 4, 0, 0), 0);
  EXPECT_THAT(driver.Texts(), ElementsAre("Fail to Setup comm State."));
  EXPECT_EQ(port_.Line().Port(), nullptr);
  EXPECT_EQ(port_.PortError(),
            other.Name() + ": the server answered the line settings with others");
}

// A server that closes the connection instead of answering the line
// commands: the reason names the close and what the server said before it,
// whether it closed after the commands came or reset the connection before.
TEST(Rfc2217Open, AServerThatClosesInsteadOfAnsweringHasItsWordsInTheReason) {
  const Bytes greeting = platform::TelnetGreeting();
  const Bytes sent = Concatenated(greeting, platform::LineSettingsCommands(k9600Eight));
  // As ser2net negotiates before it turns a client away.
  const Bytes in_use = Concatenated(Bytes{255, 251, 3, 255, 253, 44},
                                    Bytes{'P', 'o', 'r', 't', ' ', 'b', 'u', 's', 'y', '\r', '\n'});
  const std::string closed =
      ": the server closed the connection before it answered the line settings";
  const struct {
    const char* name;
    std::size_t expected;
    Bytes said;
    Ending ending;
    std::string reason;
  } cases[] = {
      {"after the commands", sent.size(), in_use, Ending::kCloses,
       closed + ", saying \"Port busy\""},
      {"reset before the commands", greeting.size(), in_use, Ending::kResets,
       closed + ", saying \"Port busy\""},
      // The greeting reaches a closed socket: the commands meet its reset.
      {"closed at once", 0, in_use, Ending::kCloses, closed + ", saying \"Port busy\""},
      {"without a word", sent.size(), {}, Ending::kCloses, closed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineTrace trace_;
    ShownErrorReports reports_;
    CommPort port_{trace_, reports_};
    test::RecordingDriver driver;
    ScriptedServer server(c.expected, c.said, c.ending);
    EXPECT_EQ(port_.OpenComm(server.Name(), 7, 4, 0, 0), 0);
    EXPECT_EQ(port_.PortError(), server.Name() + c.reason);
    EXPECT_THAT(driver.Texts(), ElementsAre("Fail to Setup comm State."));
  }
}

// A hostile server of the test's own on loopback, in a process of its own:
// it takes one client, sends `prefix` and then `flood` bytes of 'x' as fast
// as the client takes them, and goes when the client does.
class FloodServer {
 public:
  FloodServer(const Bytes& prefix, std::size_t flood) : listener_(test::BindLoopback(port_)) {
    ::listen(listener_, 1);
    const Bytes chunk(1 << 20, 'x');
    int sent[2];
    if (::pipe(sent) != 0) ADD_FAILURE() << "no pipe";
    child_ = ::fork();
    if (child_ == 0) {
      ::close(sent[0]);
      Serve(prefix, chunk, flood);
      ::close(sent[1]);  // all of it on its way: the end of file tells the test
      WaitForTheClientToGo();
      ::_exit(0);
    }
    ::close(sent[1]);
    sent_ = sent[0];
  }
  ~FloodServer() {
    ::close(listener_);
    ::close(sent_);
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }

  // Waits until the whole flood is queued on the network (with a send queue
  // deep enough, before the client reads it) or `ms` have passed.
  void AwaitFlood(int ms) const {
    pollfd fds{sent_, POLLIN, 0};
    ::poll(&fds, 1, ms);
  }
  FloodServer(const FloodServer&) = delete;
  FloodServer& operator=(const FloodServer&) = delete;

  std::string Name(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }

 private:
  void Serve(const Bytes& prefix, const Bytes& chunk, std::size_t flood) {
    const int client = ::accept(listener_, nullptr, nullptr);
    // A deep send queue keeps the client's receive queue full while it reads.
    const int deep = 64 << 20;
    if (::setsockopt(client, SOL_SOCKET, SO_SNDBUFFORCE, &deep, sizeof deep) != 0) {
      ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &deep, sizeof deep);
    }
    ::send(client, prefix.data(), prefix.size(), MSG_NOSIGNAL);
    for (std::size_t sent = 0; sent < flood;) {
      const ssize_t n =
          ::send(client, chunk.data(), std::min(chunk.size(), flood - sent), MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    client_ = client;
  }

  void WaitForTheClientToGo() const {
    std::uint8_t byte = 0;
    while (client_ >= 0 && ::recv(client_, &byte, 1, 0) > 0) {
    }
  }

  int port_ = 0;
  int listener_;
  int client_ = -1;  // in the server's process
  int sent_ = -1;
  pid_t child_ = -1;
};

// This process's resident memory in kB (VmRSS:), or its peak (VmHWM:) since
// ResetPeakMemory().
long MemoryKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  }
  ADD_FAILURE() << "no " << field << " in /proc/self/status";
  return 0;
}

void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  if (!clear) ADD_FAILURE() << "cannot reset the peak of resident memory";
}

struct FloodCase {
  const char* name;
  const char* scheme;
  Bytes prefix;
};

// A server that floods the line, inside a sub-negotiation that never ends
// or with plain data while the open awaits the answers and while the input
// is purged, costs the host no memory to speak of, and the open ends as
// usual (the answers not given are awaited for two seconds).
TEST(HostileServer, FloodsKeepTheHostSmallAndTheOpenWithinItsLimits) {
  LineTrace trace_;
  ShownErrorReports reports_;
  CommPort port_{trace_, reports_};
  constexpr std::size_t kFlood = 64 << 20;
  constexpr long kGrowthKb = 16 * 1024;
  const FloodCase cases[] = {
      {"endless sub-negotiation", "rfc2217", {255, 250, 44}},
      {"data while the answers are awaited", "rfc2217", {}},
      {"data while the input is purged", "socket", {}},
  };
  for (const FloodCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingDriver driver;
    FloodServer server(c.prefix, kFlood);
    ResetPeakMemory();
    const long before = MemoryKb("VmRSS:");
    const platform::Millis start = platform::TheClock().NowMs();
    EXPECT_EQ(port_.OpenComm(server.Name(c.scheme), 7, 4, 0, 0), 1) << port_.PortError();
    const platform::Millis took = platform::TheClock().NowMs() - start;
    // With the flood queued up, the input purged as an exchange does.
    ASSERT_NE(port_.Line().Port(), nullptr);
    server.AwaitFlood(5000);
    EXPECT_TRUE(port_.Line().Port()->Purge(platform::Queue::kInput).ok());
    port_.CloseComm();
    const long growth = MemoryKb("VmHWM:") - before;
    EXPECT_LT(growth, kGrowthKb);
    EXPECT_LT(took, 30000);  // a connection and the answers' two seconds, with room to spare
    EXPECT_THAT(driver.Messages(), IsEmpty());
  }
}

}  // namespace
}  // namespace tessaly
