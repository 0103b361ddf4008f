// Network port names as a user or a configuration may write them: a name
// taken gives a host and a port from 1 to 65535 in plain decimal, and
// written back it reads the same; a network name refused says why.
#include <string>

#include "fuzz_world.h"
#include "platform/network_port.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

bool IsPlainPort(const std::string& port) {
  if (port.empty() || port.size() > 5 || port.front() == '0') return false;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoi(port) <= 65535;
}

std::string NameOf(const tessaly::platform::NetworkAddress& address) {
  const bool bracketed = address.host.find(':') != std::string::npos ||
                         (!address.host.empty() && address.host.front() == '[');
  const std::string host = bracketed ? "[" + address.host + "]" : address.host;
  return std::string(address.rfc2217 ? "rfc2217://" : "socket://") + host + ":" + address.port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly::platform;
  const std::string name(reinterpret_cast<const char*>(data), size);
  const PortResult<std::optional<NetworkAddress>> parsed = ParseNetworkName(name);
  const std::optional<NetworkAddress> address = parsed.value_or(std::nullopt);
  const std::string& error = parsed.reason();
  if (!IsNetworkName(name)) {
    Check(!address && error.empty());
    return 0;
  }
  if (!address) {
    Check(error.starts_with(name + ": "));
    return 0;
  }
  Check(error.empty() && !address->host.empty() && IsPlainPort(address->port));
  Check(ParseNetworkName(NameOf(*address)).value_or(std::nullopt) == address);
  return 0;
}
