/*
 * Takes a broker URL apart in stages: the scheme, a check for credentials, then host and port. The
 * scheme sets TLS and the default port first, and TakeHostPort replaces that port only when the
 * text names one. Problems come back from it as text, which ParseBrokerUrl puts after the quoted
 * URL.
 */
#include "service/broker_url.h"

#include "service/names.h"

namespace tessaly::service {

namespace {

constexpr int kMqttPort = 1883;
constexpr int kMqttsPort = 8883;

// Fills the host and port of HOST or HOST:PORT (an IPv6 host in brackets);
// what is wrong with it, or nothing.
std::optional<std::string> TakeHostPort(std::string_view authority, BrokerUrl& broker) {
  std::string_view host = authority;
  std::optional<std::string_view> port;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return "an unclosed '['";
    // For [::1]:1884 the bracket closes at index 4, so the host is ::1 and the rest is :1884.
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return "text after ']'";
    if (!after.empty()) port = after.substr(1);
  } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return "no host";
  // A colon with nothing after it still counts as a port and goes through the number check.
  if (port) {
    const std::optional<int> number = TcpPortNumber(*port);
    if (!number) return "the port " + Quoted(*port) + " is not a number from 1 to 65535";
    broker.port = *number;
  }
  broker.host = std::string(host);
  return std::nullopt;
}

}  // namespace

std::optional<BrokerUrl> ParseBrokerUrl(std::string_view url, std::string& error) {
  const std::size_t scheme_end = url.find("://");
  const std::string scheme = AsciiLowered(url.substr(0, scheme_end));
  if (scheme_end == std::string_view::npos || (scheme != "mqtt" && scheme != "mqtts")) {
    error = Quoted(url) + " is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    return std::nullopt;
  }
  std::string_view authority = url.substr(scheme_end + 3);
  if (authority.find('@') != std::string_view::npos) {
    // Not quoted: the URL holds a password.
    error = "the broker URL holds credentials; they belong in username and password_file";
    return std::nullopt;
  }
  if (authority.ends_with('/')) authority.remove_suffix(1);
  BrokerUrl broker;
  broker.tls = scheme == "mqtts";
  broker.port = broker.tls ? kMqttsPort : kMqttPort;
  // Stands as the refusal unless no slash is left and TakeHostPort overwrites it.
  std::optional<std::string> problem = "a broker URL has no path";
  if (authority.find('/') == std::string_view::npos) problem = TakeHostPort(authority, broker);
  if (!problem) return broker;
  error = Quoted(url) + ": " + *problem;
  return std::nullopt;
}

}  // namespace tessaly::service
