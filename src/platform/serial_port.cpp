#include "platform/serial_port.h"

#include "platform/termios_port.h"

namespace tessaly::platform {

namespace {
PortOpener& InstalledOpener() {
  static PortOpener opener;
  return opener;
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
      InstalledOpener() ? InstalledOpener()(name) : OpenTermiosPort(name, why);
  if (port == nullptr && error != nullptr) *error = why;
  return port;
}

void InstallPortOpener(PortOpener opener) { InstalledOpener() = std::move(opener); }

}  // namespace tessaly::platform
