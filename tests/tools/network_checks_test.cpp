// The doctor's checks of a port behind a serial device server, against
// sockets of 127.0.0.1 made by the test: one that listens, one that does not.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "network_checks.h"
#include "support/ser2net.h"

namespace tessaly::host {
namespace {

using Level = Finding::Level;

// The {port} mark is filled in by WithPort, since the system picks the port while the test runs.
constexpr const char* kServerAdvice =
    "check the device server: is it on and on the network, is {port} the TCP port of this "
    "machine's line, and is ser2net (or the server's own software) serving it?";

std::string WithPort(std::string text, int port) {
  // Replaces the first mark only, and 6 is the length of "{port}". The text must hold the mark:
  // without it find gives npos and replace throws std::out_of_range.
  text.replace(text.find("{port}"), 6, std::to_string(port));
  return text;
}

// A server that takes `clients` clients one after the other, says `words`
// to each and closes the connection, as a device server turns away the
// clients of a port that another holds.
class TurningAway {
 public:
  TurningAway(std::string words, int clients) : listener_(test::BindLoopback(port_)) {
    ::listen(listener_, 1);
    thread_ = std::thread([this, clients, words = std::move(words)] {
      for (int served = 0; served < clients; ++served) {
        const int client = ::accept(listener_, nullptr, nullptr);
        ::send(client, words.data(), words.size(), MSG_NOSIGNAL);
        ::close(client);
      }
    });
  }
  ~TurningAway() {
    thread_.join();
    ::close(listener_);
  }
  TurningAway(const TurningAway&) = delete;
  TurningAway& operator=(const TurningAway&) = delete;
  std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

 private:
  int port_ = 0;
  int listener_;
  std::thread thread_;
};

constexpr const char* kTurnedAwayAdvice =
    "another client holds this port of the device server (a tessaly-dncd service, a terminal "
    "program, on this PC or another): stop it, or send the work through its service with "
    "tessaly-dnc remote";

// A loopback socket bound to a port of its own; listening when asked.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(bool listening) : fd_(test::BindLoopback(port_)) {
    // The system completes connections to a listening socket by itself, so the test needs no
    // accept. Without listen the socket still occupies its port, and a connection to it is
    // refused.
    if (listening) ::listen(fd_, 4);
  }
  ~LoopbackSocket() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;
  int port() const { return port_; }

 private:
  // Must stay declared before fd_: members are initialized in this order, and BindLoopback sets
  // port_ while fd_ is being initialized. The other way round, the 0 would overwrite the port it
  // had set.
  int port_ = 0;
  int fd_;
};

TEST(NetworkChecksTest, EachStepOfTheConnectionIsChecked) {
  for (const bool listening : {true, false}) {
    SCOPED_TRACE(listening ? "listening" : "refused");
    const LoopbackSocket server(listening);
    const std::string port = std::to_string(server.port());
    // The whole list is compared, so the order of the steps counts and an extra finding fails the
    // test. A refused connection changes the third finding only; the name and the address before
    // it are still in order.
    const std::vector<Finding> expected = {
        {Level::kOk,
         "socket://127.0.0.1:" + port + " names TCP port " + port + " of 127.0.0.1, raw data", ""},
        {Level::kOk, "127.0.0.1 resolves to 127.0.0.1", ""},
        listening ? Finding{Level::kOk, "127.0.0.1:" + port + " accepts a connection", ""}
                  : Finding{Level::kProblem, "127.0.0.1:" + port + ": Connection refused",
                            WithPort(kServerAdvice, server.port())},
    };
    EXPECT_EQ(CheckNetworkPort("socket://127.0.0.1:" + port), expected);
  }
}

TEST(NetworkChecksTest, AnRfc2217NameSaysItsOption) {
  const LoopbackSocket server(true);
  const std::string port = std::to_string(server.port());
  const std::vector<Finding> findings = CheckNetworkPort("rfc2217://127.0.0.1:" + port);
  ASSERT_FALSE(findings.empty());
  // Only the first finding is compared, because the listening socket does not answer as a Telnet
  // server would and later findings are not this test's subject.
  EXPECT_EQ(findings.front(),
            (Finding{Level::kOk,
                     "rfc2217://127.0.0.1:" + port + " names TCP port " + port +
                         " of 127.0.0.1, Telnet with the COM-PORT option",
                     ""}));
}

// After a failed open, what the server does with the next connection tells
// why: one that closes it is held by another client; one that keeps it
// took other line settings than asked.
TEST(NetworkChecksTest, AFailedOpenIsAdvisedByWhatTheServerDoes) {
  {
    TurningAway server("\xff\xfb\x03\xff\xfd\x2cPort already in use\r\n", 1);
    EXPECT_EQ(OpenFailureAdvice(server.Name()), kTurnedAwayAdvice);
  }
  const LoopbackSocket keeps(true);
  EXPECT_EQ(OpenFailureAdvice("rfc2217://127.0.0.1:" + std::to_string(keeps.port())),
            "the server answered the line settings with others: does its device take these "
            "settings?");
  EXPECT_EQ(OpenFailureAdvice("/dev/ttyS0"), "the library's message is above");
}

// A server that closes the connection before it takes up the COM-PORT
// option is not one that cannot speak it: what it said is shown.
TEST(NetworkChecksTest, AServerThatClosesTheConnectionAtOnceIsShownWithItsWords) {
  const struct {
    const char* name;
    std::string words;
    std::string shown;
  } cases[] = {
      {"with words", "Port busy\r\n", ", saying \"Port busy\""},
      {"without", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One connection for the check that it accepts them, one for the option.
    TurningAway turning(c.words, 2);
    const std::string name = turning.Name();
    const std::string server = name.substr(name.find("127.0.0.1"));
    const std::vector<Finding> findings = CheckNetworkPort(name);
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings.back(),
              (Finding{Level::kProblem, server + " closed the connection" + c.shown,
                       kTurnedAwayAdvice}));
  }
}

TEST(NetworkChecksTest, ANameWithoutHostAndPortIsShownHowToWriteIt) {
  const std::vector<Finding> findings = CheckNetworkPort("socket://127.0.0.1");
  // A name without a port ends the checks at once: one finding, with no attempt to resolve the
  // host or connect.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].level, Level::kProblem);
  EXPECT_TRUE(findings[0].text.starts_with("socket://127.0.0.1")) << findings[0].text;
  EXPECT_EQ(findings[0].advice, NetworkPortAdvice("socket://127.0.0.1"));
  EXPECT_EQ(findings[0].advice,
            "write the port as socket://HOST:PORT (raw TCP) or rfc2217://HOST:PORT (Telnet with "
            "the COM-PORT option), PORT being the device server's TCP port for this line");
}

}  // namespace
}  // namespace tessaly::host
