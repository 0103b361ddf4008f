#include "platform/stop_signal.h"

#include <signal.h>

namespace tessaly::platform {

namespace {

std::atomic<bool>* g_stop = nullptr;
std::atomic<int> g_signal{0};

void RequestStop(int signal) {
  g_signal.store(signal);
  if (g_stop != nullptr) g_stop->store(true);
}

}  // namespace

void StopOnSignals(std::atomic<bool>& stop) {
  static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
  static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
  g_stop = &stop;
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress returns, so the stop is seen soon.
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return g_signal.load(); }

}  // namespace tessaly::platform
