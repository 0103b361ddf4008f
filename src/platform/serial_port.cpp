/*
 * Opens ports by name, through an installed opener if there is one, and builds timed waits and
 * writes from the port's own Ready and WriteSome.
 */
#include "platform/serial_port.h"

#include "platform/network_port.h"
#include "platform/termios_port.h"

namespace tessaly::platform {

namespace {
// Created on first use; while it is empty, OpenSerialPort falls back to OpenByName.
PortOpener& InstalledOpener() {
  static PortOpener opener;
  return opener;
}
OpenedPort OpenByName(const std::string& name) {
  if (!IsNetworkName(name)) return OpenTermiosPort(name);
  const PortResult<std::optional<NetworkAddress>> address = ParseNetworkName(name);
  if (!address) return address.error();
  return OpenNetworkPort(*address.value());
}

}  // namespace

bool SerialPort::WaitReadable(Millis timeout_ms) {
  Clock& clock = TheClock();
  Waitable* self = this;
  const Millis now = clock.NowMs();
  clock.WaitUntil({&self, 1}, timeout_ms == kForever ? kForever : now + timeout_ms);
  return Ready();
}

PortResult<std::size_t> SerialPort::Write(const std::uint8_t* data, std::size_t length, Millis timeout_ms) {
  Clock& clock = TheClock();
  const Millis now = clock.NowMs();
  // Comparing with kForever - now avoids overflow in the sum: at now = 1000, a timeout above
  // kForever - 1000 counts as forever.
  const Millis deadline = timeout_ms == kForever || timeout_ms > kForever - now ? kForever
                                                                               : now + timeout_ms;
  std::size_t done = 0;
  while (true) {
    const PortResult<std::size_t> taken = WriteSome(data + done, length - done);
    if (!taken) return taken.error();
    done += taken.value();
    // Checked after an attempt, so a timeout of 0 still writes what fits at once. A count below
    // `length` means that time ran out.
    if (done == length || clock.NowMs() >= deadline) break;
    // Waits only when nothing was taken; after partial progress it tries again straight away.
    if (taken.value() == 0) {
      Waitable* writable = &write_readiness_;
      clock.WaitUntil({&writable, 1}, deadline);
    }
  }
  return done;
}

OpenedPort OpenSerialPort(const std::string& name) {
  if (!InstalledOpener()) return OpenByName(name);
  std::unique_ptr<SerialPort> port = InstalledOpener()(name);
  if (port == nullptr) return PortError{PortFault::kNoSuchPort, name + ": no such port"};
  return port;
}

void InstallPortOpener(PortOpener opener) { InstalledOpener() = std::move(opener); }

}  // namespace tessaly::platform
