#include "platform/interruption.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tessaly::platform {

Interruption::Interruption() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Interruption::~Interruption() {
  if (fd_ >= 0) ::close(fd_);
}

// The flag first: a wait that sees the descriptor readable finds it up.
void Interruption::Raise() {
  raised_.store(true);
  const std::uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}

bool Interruption::Take() {
  if (!raised_.exchange(false)) return false;
  Empty();
  return true;
}

void Interruption::Polled(short revents) {
  if ((revents & POLLIN) != 0 && !raised_.load()) Empty();
}

void Interruption::Empty() {
  std::uint64_t count = 0;
  (void)!::read(fd_, &count, sizeof count);
}

}  // namespace tessaly::platform
