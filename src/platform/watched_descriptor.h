// A descriptor of the host's own in the library's wait (a broker's, a
// signal pipe): it ends a wait when poll() finds it readable. The host
// reads it; the library never does.
#pragma once

#include "platform/clock.h"

namespace tessaly::platform {

class WatchedDescriptor final : public Waitable {
 public:
  explicit WatchedDescriptor(int fd) : fd_(fd) {}

  // Readable (or hung up) when a wait last looked; a look of its own when
  // no wait polled it (the manual clock's).
  bool Ready() const override;
  bool ReadyWithoutPolling() const override { return readable_; }
  int PollDescriptor() const override { return fd_; }
  void Polled(short revents) override;
  // Looks at once whether it is still readable.
  bool LookAgain();

 private:
  int fd_;
  mutable bool readable_ = false;
};

}  // namespace tessaly::platform
