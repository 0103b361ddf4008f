#include "network_checks.h"

#include <memory>

#include "platform/host_lookup.h"
#include "platform/network_port.h"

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

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

}  // namespace

std::string ComPortAdvice() {
  return "the server did not confirm the line settings through the COM-PORT option: is it an "
         "RFC 2217 server (ser2net: accepter telnet(rfc2217),tcp,...), and does its device take "
         "these settings? For a raw TCP port, use socket://";
}

std::vector<Finding> CheckNetworkPort(const std::string& name) {
  std::string error;
  const std::optional<platform::NetworkAddress> address = platform::ParseNetworkName(name, error);
  if (!address) return {{Level::kProblem, error, kNameAdvice}};
  std::vector<Finding> findings;
  findings.push_back({Level::kOk,
                      name + " names TCP port " + address->port + " of " + address->host +
                          (address->rfc2217 ? ", Telnet with the COM-PORT option" : ", raw data"),
                      ""});
  const std::vector<std::string> addresses = platform::HostAddresses(address->host, error);
  if (addresses.empty()) {
    findings.push_back({Level::kProblem, address->host + ": " + error,
                        "check the device server's name or address"});
    return findings;
  }
  findings.push_back({Level::kOk, address->host + " resolves to " + Joined(addresses), ""});
  if (platform::OpenNetworkPort(*address, error) == nullptr) {
    findings.push_back({Level::kProblem, error, ServerAdvice(*address)});
    return findings;
  }
  findings.push_back(
      {Level::kOk, address->host + ":" + address->port + " accepts a connection", ""});
  return findings;
}

std::string NetworkPortAdvice(const std::string& name) {
  std::string error;
  const std::optional<platform::NetworkAddress> address = platform::ParseNetworkName(name, error);
  if (!address) return kNameAdvice;
  return ServerAdvice(*address) + (address->rfc2217 ? " Does it speak RFC 2217 (for a raw TCP "
                                                      "port, use socket://)?"
                                                    : "");
}

}  // namespace tessaly::host
