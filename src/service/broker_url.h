// The address of an MQTT broker: mqtt://HOST[:PORT] (1883 by default) or
// mqtts://HOST[:PORT] (TLS, 8883 by default).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::service {

struct BrokerUrl {
  bool tls = false;
  std::string host;
  int port = 1883;
  bool operator==(const BrokerUrl&) const = default;
};

// The broker of `url` (scheme in any case; [::1] for an IPv6 address);
// nothing when it is not one, and `error` says why. Credentials in the URL
// are refused: a URL is shown in logs, a password must never be.
std::optional<BrokerUrl> ParseBrokerUrl(std::string_view url, std::string& error);

}  // namespace tessaly::service
