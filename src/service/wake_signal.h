// A descriptor that poll() finds readable while the signal is raised: how
// one thread wakes another that waits in poll(). Raising it twice before it
// is lowered is raising it once.
#pragma once

namespace tessaly::service {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // -1 when the system had no descriptor to give.
  int Descriptor() const { return fd_; }
  void Raise();
  void Lower();

 private:
  int fd_;
};

}  // namespace tessaly::service
