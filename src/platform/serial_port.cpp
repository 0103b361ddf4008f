#include "platform/serial_port.h"

#include "platform/network_port.h"
#include "platform/termios_port.h"

namespace tessaly::platform {

namespace {
PortOpener& InstalledOpener() {
  static PortOpener opener;
  return opener;
}
std::unique_ptr<SerialPort> OpenByName(const std::string& name, std::string& error) {
  if (!IsNetworkName(name)) return OpenTermiosPort(name, error);
  const std::optional<NetworkAddress> address = ParseNetworkName(name, error);
  return address ? OpenNetworkPort(*address, error) : nullptr;
}

}  // namespace

bool SerialPort::WaitReadable(Millis timeout_ms) {
  Clock& clock = TheClock();
  Waitable* self = this;
  const Millis now = clock.NowMs();
  clock.WaitUntil({&self, 1}, timeout_ms == kForever ? kForever : now + timeout_ms);
  return Ready();
}

std::unique_ptr<SerialPort> OpenSerialPort(const std::string& name, std::string* error) {
  std::string why = name + ": no such port";
  std::unique_ptr<SerialPort> port =
      InstalledOpener() ? InstalledOpener()(name) : OpenByName(name, why);
  if (port == nullptr && error != nullptr) *error = why;
  return port;
}

void InstallPortOpener(PortOpener opener) { InstalledOpener() = std::move(opener); }

}  // namespace tessaly::platform
