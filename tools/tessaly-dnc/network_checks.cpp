#include "network_checks.h"

#include <array>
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

// True when the server takes up the COM-PORT option offered as the library
// offers it (it answers DO COM-PORT), within the time the library gives its
// answers. The connection is raw, so that the server's own bytes are seen.
bool TakesUpComPort(platform::NetworkAddress address) {
  // The address is a copy, so clearing the flag does not change the caller's.
  address.rfc2217 = false;
  const platform::OpenedPort opened = platform::OpenNetworkPort(address);
  if (!opened) return false;
  const std::unique_ptr<platform::SerialPort>& port = opened.value();
  const std::vector<std::uint8_t> greeting = platform::TelnetGreeting();
  // A failed write counts as 0 bytes. Unless the whole greeting went out, the server's silence
  // would say nothing about the option.
  if (port->WriteSome(greeting.data(), greeting.size()).value_or(0) != greeting.size()) {
    return false;
  }
  using namespace platform::telnet;
  constexpr std::array<std::uint8_t, 3> kDoComPort = {kIac, kDo, kComPort};
  std::size_t matched = 0;
  platform::Waitable* const sources[] = {port.get()};
  // Set once, so bytes that arrive without the answer do not push the deadline back.
  const platform::Millis deadline = platform::TheClock().NowMs() + kAnswerTimeMs;
  while (!port->HungUp() && platform::TheClock().NowMs() < deadline) {
    platform::TheClock().WaitUntil(sources, deadline);
    for (int byte = port->ReadByte(); byte >= 0; byte = port->ReadByte()) {
      // `matched` survives between waits, so an answer split over several reads is still found.
      // After a mismatch an IAC may itself begin the answer: IAC IAC DO COM-PORT counts 1, 1, 2,
      // 3. The return at 3 keeps the index inside the array.
      matched = byte == kDoComPort[matched] ? matched + 1 : (byte == kIac ? 1 : 0);
      if (matched == kDoComPort.size()) return true;
    }
  }
  return false;
}

}  // namespace

std::string ComPortAdvice() {
  return "the server answered the line settings with others: does its device take these "
         "settings?";
}

std::vector<Finding> CheckNetworkPort(const std::string& name) {
  const auto parsed = platform::ParseNetworkName(name);
  // Parsing can fail, or succeed without an address; both stop here, since the later steps need a
  // host and a port.
  if (!parsed || !parsed.value()) return {{Level::kProblem, parsed.reason(), kNameAdvice}};
  const std::optional<platform::NetworkAddress>& address = parsed.value();
  std::vector<Finding> findings;
  findings.push_back({Level::kOk,
                      name + " names TCP port " + address->port + " of " + address->host +
                          (address->rfc2217 ? ", Telnet with the COM-PORT option" : ", raw data"),
                      ""});
  std::string error;
  const std::vector<std::string> addresses = platform::HostAddresses(address->host, error);
  // An empty list is the sign of failure, and `error` then says why.
  if (addresses.empty()) {
    findings.push_back({Level::kProblem, address->host + ": " + error,
                        "check the device server's name or address"});
    return findings;
  }
  findings.push_back({Level::kOk, address->host + " resolves to " + Joined(addresses), ""});
  // `opened` lives only as long as this if statement, so this connection is given up before
  // TakesUpComPort makes its own. A server that serves one client at a time could otherwise turn
  // the second away.
  if (const platform::OpenedPort opened = platform::OpenNetworkPort(*address); !opened) {
    findings.push_back({Level::kProblem, opened.reason(), ServerAdvice(*address)});
    return findings;
  }
  const std::string server = address->host + ":" + address->port;
  findings.push_back({Level::kOk, server + " accepts a connection", ""});
  if (!address->rfc2217) return findings;
  if (TakesUpComPort(*address)) {
    findings.push_back({Level::kOk, server + " takes up the COM-PORT option", ""});
  } else {
    // The division drops any part of a second: 2000 ms reads as 2 seconds, and 2500 would too.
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
