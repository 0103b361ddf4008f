#include "stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace tessaly::host {

namespace {

std::atomic<int> g_stop_signal{0};
std::atomic<bool> g_stop_requested{false};
// The pipe's ends; -1 until it is made.
std::array<int, 2> g_pipe{-1, -1};
std::atomic<int> g_pipe_in{-1};

void NoteStop(int signal) {
  g_stop_signal.store(signal);
  g_stop_requested.store(true);
  const int in = g_pipe_in.load();
  const char byte = 1;
  // A full pipe is readable already.
  if (in >= 0) (void)!::write(in, &byte, 1);
}

}  // namespace

void CatchStopSignals() {
  static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
  static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
  StopDescriptor();
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress returns, so the stop is seen soon.
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return g_stop_signal.load(); }

const std::atomic<bool>& StopRequested() { return g_stop_requested; }

int StopDescriptor() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe.data(), O_NONBLOCK | O_CLOEXEC) == 0) {
    g_pipe_in.store(g_pipe[1]);
  }
  return g_pipe[0];
}

void ClearStopDescriptor() {
  std::array<char, 64> bytes{};
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], bytes.data(), bytes.size()) > 0) {
  }
}

}  // namespace tessaly::host
