#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>

#include "platform/termios_port.h"

namespace tessaly::platform {

namespace {

// The master keeps one descriptor of the slave open for its whole life.
// Without it, Linux hangs the master up whenever nobody has the slave open:
// reads fail with EIO and poll() reports the master ready without a byte,
// so a wait on it would turn into a spin. The held slave never reads; the
// slave's opener takes every byte.
class MasterPort final : public TermiosPort {
 public:
  MasterPort(int master_fd, std::unique_ptr<SerialPort> held_slave)
      : TermiosPort(master_fd, false), held_slave_(std::move(held_slave)) {}

 private:
  std::unique_ptr<SerialPort> held_slave_;
};

// Raw from the start, so that bytes are neither echoed nor translated before
// anyone sets the line up, and without hardware flow control: there is no
// cable to pace.
bool MakeRawLine(int fd) {
  termios current{};
  termios raw{};
  if (::tcgetattr(fd, &current) != 0 || !MakeTermios(current, LineSettings{}, raw)) return false;
  raw.c_cflag &= ~CRTSCTS;
  return ::tcsetattr(fd, TCSANOW, &raw) == 0;
}

bool MakeNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The slave's path, or empty.
std::string PrepareMaster(int master_fd) {
  std::array<char, 128> name{};
  if (::grantpt(master_fd) != 0 || ::unlockpt(master_fd) != 0 ||
      ::ptsname_r(master_fd, name.data(), name.size()) != 0 || !MakeNonBlocking(master_fd) ||
      !MakeRawLine(master_fd)) {
    return {};
  }
  return std::string(name.data());
}

}  // namespace

PseudoTerminal OpenPseudoTerminal() {
  const int master_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd < 0) return {};
  std::string slave_path = PrepareMaster(master_fd);
  const int slave_fd = slave_path.empty()
                           ? -1
                           : ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_fd < 0) {
    ::close(master_fd);
    return {};
  }
  if (!MakeRawLine(slave_fd)) {
    ::close(slave_fd);
    ::close(master_fd);
    return {};
  }
  auto held_slave = std::make_unique<TermiosPort>(slave_fd, false);
  return PseudoTerminal{std::make_unique<MasterPort>(master_fd, std::move(held_slave)),
                        std::move(slave_path)};
}

}  // namespace tessaly::platform
