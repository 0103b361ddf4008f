#include "network_checks.h"

#include <array>
#include <deque>
#include <memory>

#include "platform/clock.h"
#include "platform/host_lookup.h"
#include "platform/network_port.h"
#include "platform/telnet_com_port.h"

namespace tessaly::host {

namespace {

using Level = Finding::Level;

constexpr const char* kNameAdvice =
    "write the port as socket://HOST:PORT (raw TCP) or rfc2217://HOST:PORT (Telnet with the "
    "COM-PORT option), PORT being the device server's TCP port for this line";

std::string ServerAdvice(const platform::NetworkAddress& address) {
  return "check the device server: is it on and on the network, is " + address.port +
         " the TCP port of this machine's line, and is ser2net (or the server's own software) "
         "serving it?";
}

// "a" and "b" give "a, b"; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

// As long as the library waits for the server's answers.
constexpr platform::Millis kAnswerTimeMs = 2000;
// The most of a server's bytes looked at for the words it said.
constexpr std::size_t kMostBytesHeard = 512;

// What a server did with a fresh connection, offered the COM-PORT option as
// the library offers it: whether it took it up (it answered DO COM-PORT),
// and whether it closed the connection, with what it said before.
struct ServerReply {
  bool takes_up_com_port = false;
  bool closed = false;
  std::string said;
};

// How long a look at the server lasts: until it takes up the option, or
// until it closes the connection; never longer than the library waits for
// its answers.
enum class Until { kTakenUp, kClosed };

// The connection is raw, so that the server's own bytes are seen.
ServerReply ListenTo(platform::NetworkAddress address, Until until) {
  ServerReply reply;
  address.rfc2217 = false;
  const platform::OpenedPort opened = platform::OpenNetworkPort(address);
  if (!opened) return reply;
  const std::unique_ptr<platform::SerialPort>& port = opened.value();
  const std::vector<std::uint8_t> greeting = platform::TelnetGreeting();
  if (port->WriteSome(greeting.data(), greeting.size()).value_or(0) != greeting.size()) {
    return reply;
  }
  using namespace platform::telnet;
  constexpr std::array<std::uint8_t, 3> kDoComPort = {kIac, kDo, kComPort};
  std::size_t matched = 0;
  std::vector<std::uint8_t> received;
  platform::Waitable* const sources[] = {port.get()};
  const platform::Millis deadline = platform::TheClock().NowMs() + kAnswerTimeMs;
  while (!port->HungUp() && platform::TheClock().NowMs() < deadline) {
    platform::TheClock().WaitUntil(sources, deadline);
    for (int byte = port->ReadByte(); byte >= 0; byte = port->ReadByte()) {
      matched = byte == kDoComPort[matched] ? matched + 1 : (byte == kIac ? 1 : 0);
      if (matched == kDoComPort.size()) {
        reply.takes_up_com_port = true;
        matched = 0;
      }
      if (received.size() < kMostBytesHeard) received.push_back(static_cast<std::uint8_t>(byte));
    }
    if (reply.takes_up_com_port && until == Until::kTakenUp) return reply;
  }
  reply.closed = port->HungUp();
  // The server's words are its data: the Telnet commands around them go.
  platform::TelnetDecoder decoder;
  std::deque<std::uint8_t> words;
  std::vector<std::uint8_t> unsent;
  decoder.Decode(received, words, unsent);
  reply.said = platform::ServerWords(std::vector<std::uint8_t>(words.begin(), words.end()));
  return reply;
}

std::string TurnedAway(const std::string& server, const ServerReply& reply) {
  return server + " closed the connection" +
         (reply.said.empty() ? "" : ", saying \"" + reply.said + "\"");
}

// A device server serves one client a port: ser2net tells the next one
// "Port already in use" and closes the connection.
constexpr const char* kTurnedAwayAdvice =
    "another client holds this port of the device server (a tessaly-dncd service, a terminal "
    "program, on this PC or another): stop it, or send the work through its service with "
    "tessaly-dnc remote";

}  // namespace

std::string OpenFailureAdvice(const std::string& name) {
  const auto parsed = platform::ParseNetworkName(name);
  if (!parsed || !parsed.value() || !parsed.value()->rfc2217) {
    return "the library's message is above";
  }
  if (ListenTo(*parsed.value(), Until::kClosed).closed) return kTurnedAwayAdvice;
  return "the server answered the line settings with others: does its device take these "
         "settings?";
}

std::vector<Finding> CheckNetworkPort(const std::string& name) {
  const auto parsed = platform::ParseNetworkName(name);
  if (!parsed || !parsed.value()) return {{Level::kProblem, parsed.reason(), kNameAdvice}};
  const std::optional<platform::NetworkAddress>& address = parsed.value();
  std::vector<Finding> findings;
  findings.push_back({Level::kOk,
                      name + " names TCP port " + address->port + " of " + address->host +
                          (address->rfc2217 ? ", Telnet with the COM-PORT option" : ", raw data"),
                      ""});
  std::string error;
  const std::vector<std::string> addresses = platform::HostAddresses(address->host, error);
  if (addresses.empty()) {
    findings.push_back({Level::kProblem, address->host + ": " + error,
                        "check the device server's name or address"});
    return findings;
  }
  findings.push_back({Level::kOk, address->host + " resolves to " + Joined(addresses), ""});
  if (const platform::OpenedPort opened = platform::OpenNetworkPort(*address); !opened) {
    findings.push_back({Level::kProblem, opened.reason(), ServerAdvice(*address)});
    return findings;
  }
  const std::string server = address->host + ":" + address->port;
  findings.push_back({Level::kOk, server + " accepts a connection", ""});
  if (!address->rfc2217) return findings;
  const ServerReply reply = ListenTo(*address, Until::kTakenUp);
  if (reply.takes_up_com_port) {
    findings.push_back({Level::kOk, server + " takes up the COM-PORT option", ""});
  } else if (reply.closed) {
    findings.push_back({Level::kProblem, TurnedAway(server, reply), kTurnedAwayAdvice});
  } else {
    findings.push_back(
        {Level::kProblem,
         server + " does not take up the COM-PORT option within " +
             std::to_string(kAnswerTimeMs / 1000) + " seconds",
         "is it an RFC 2217 server (ser2net: accepter telnet(rfc2217),tcp,...)? For a raw TCP "
         "port, use socket://"});
  }
  return findings;
}

std::string NetworkPortAdvice(const std::string& name) {
  const auto parsed = platform::ParseNetworkName(name);
  if (!parsed || !parsed.value()) return kNameAdvice;
  const std::optional<platform::NetworkAddress>& address = parsed.value();
  return ServerAdvice(*address) + (address->rfc2217 ? " Does it speak RFC 2217 (for a raw TCP "
                                                      "port, use socket://)?"
                                                    : "");
}

}  // namespace tessaly::host
