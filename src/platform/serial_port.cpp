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

long SerialPort::Write(const std::uint8_t* data, std::size_t length, Millis timeout_ms) {
  Clock& clock = TheClock();
  const Millis now = clock.NowMs();
  const Millis deadline = timeout_ms == kForever || timeout_ms > kForever - now ? kForever
                                                                               : now + timeout_ms;
  std::size_t done = 0;
  while (true) {
    const long taken = WriteSome(data + done, length - done);
    if (taken < 0) return -1;
    done += static_cast<std::size_t>(taken);
    if (done == length || clock.NowMs() >= deadline) break;
    if (taken == 0) {
      Waitable* writable = &write_readiness_;
      clock.WaitUntil({&writable, 1}, deadline);
    }
  }
  return static_cast<long>(done);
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
