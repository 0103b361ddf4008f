// A request to end the wait under way, raised where nothing else may be
// done (a signal handler): a flag, and a descriptor that poll() finds
// readable while the flag is up, so that a wait that began before the
// request ends at once.
#pragma once

#include <atomic>

#include "platform/clock.h"

namespace tessaly::platform {

class Interruption final : public Waitable {
 public:
  Interruption();
  ~Interruption() override;
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // Safe in a signal handler. Raising it twice before it is taken is
  // raising it once.
  void Raise();
  // True when it was raised since it was last taken; it is down afterwards.
  bool Take();

  bool Ready() const override { return raised_.load(); }
  int PollDescriptor() const override { return fd_; }
  // A raise that came while it was taken can leave the descriptor readable
  // with the flag down: it is emptied, so that no wait spins on it.
  void Polled(short revents) override;

 private:
  void Empty();

  static_assert(std::atomic<bool>::is_always_lock_free, "raised from a signal handler");
  std::atomic<bool> raised_{false};
  int fd_;
};

}  // namespace tessaly::platform
