// Serial ports behind a serial device server on the network: a raw TCP
// connection ("socket://HOST:PORT"), or a Telnet connection with the
// COM-PORT option of RFC 2217 ("rfc2217://HOST:PORT") that sets the
// server's line as fOpenComm asks. A connection that drops is a line that
// hung up: nothing more is read or written, and waits on it run to their
// deadline instead of waking up at once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/serial_port.h"

namespace tessaly::platform {

struct NetworkAddress {
  bool rfc2217 = false;
  std::string host;
  std::string port;
  bool operator==(const NetworkAddress&) const = default;
};

// The address of a network port name (its scheme in any case); nothing for
// any other name. The port is decimal digits, 1 to 65535, and nothing else
// follows it. A network name that has no HOST:PORT or another port fails.
PortResult<std::optional<NetworkAddress>> ParseNetworkName(const std::string& name);
bool IsNetworkName(const std::string& name);

// Connects to the server; fails when no connection was accepted within a
// few seconds.
OpenedPort OpenNetworkPort(const NetworkAddress& address);

}  // namespace tessaly::platform
