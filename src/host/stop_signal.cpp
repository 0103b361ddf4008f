#include "stop_signal.h"

#include <signal.h>

#include <atomic>

namespace tessaly::host {

namespace {

std::atomic<int> g_stop_signal{0};

void NoteStop(int signal) { g_stop_signal.store(signal); }

}  // namespace

void CatchStopSignals() {
  static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait of the library returns, so the stop is seen soon.
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return g_stop_signal.load(); }

}  // namespace tessaly::host
