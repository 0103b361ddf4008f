/*
 * Keeps one readable flag for a descriptor, set by the result of a wait's poll or by a poll of its
 * own that never blocks.
 */
#include "platform/watched_descriptor.h"

#include <poll.h>

#include <cerrno>

namespace tessaly::platform {

namespace {

constexpr short kReadable = POLLIN | POLLHUP | POLLERR | POLLNVAL;

}  // namespace

bool WatchedDescriptor::Ready() const {
  // A true flag is kept until Polled or LookAgain changes it; a false one is polled afresh.
  if (!readable_) {
    pollfd fds{fd_, POLLIN, 0};
    int rc = 0;
    do {
      rc = ::poll(&fds, 1, 0);
    } while (rc < 0 && errno == EINTR);
    readable_ = rc == 1 && (fds.revents & kReadable) != 0;
  }
  return readable_;
}

void WatchedDescriptor::Polled(short revents) { readable_ = (revents & kReadable) != 0; }

bool WatchedDescriptor::LookAgain() {
  readable_ = false;
  return Ready();
}

}  // namespace tessaly::platform
