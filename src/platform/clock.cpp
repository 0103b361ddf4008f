#include "platform/clock.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace tessaly::platform {

namespace {

bool AnyReady(std::span<Waitable* const> sources) {
  for (const Waitable* source : sources) {
    if (source != nullptr && source->Ready()) return true;
  }
  return false;
}

Clock* g_installed = nullptr;
double g_time_scale = 1.0;

}  // namespace

Millis SteadyClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepMs(Millis ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SteadyClock::WaitUntil(std::span<Waitable* const> sources, Millis deadline) {
  std::vector<pollfd> fds;
  for (const Waitable* source : sources) {
    if (source != nullptr && source->PollDescriptor() >= 0) {
      const short events = source->PollsForWriting() ? POLLOUT : POLLIN;
      fds.push_back(pollfd{source->PollDescriptor(), events, 0});
    }
  }
  // A source that is only in memory can turn ready only through this thread,
  // so checking it once before blocking is enough.
  while (!AnyReady(sources)) {
    const Millis now = NowMs();
    if (deadline != kForever && now >= deadline) return;
    int timeout = -1;
    if (deadline != kForever) {
      const Millis left = deadline - now;
      timeout = left > 60000 ? 60000 : static_cast<int>(left);
    }
    const int rc = ::poll(fds.data(), fds.size(), timeout);
    if (rc > 0) return;
    if (rc < 0 && errno != EINTR) return;
  }
}

void ManualClock::MoveTo(Millis t) {
  if (t <= now_) return;
  if (t > horizon_) {
    std::fprintf(stderr, "ManualClock: waiting past %lld ms, taken for a hang\n",
                 static_cast<long long>(horizon_));
    std::abort();
  }
  now_ = t;
}

bool ManualClock::RunNextEventBefore(Millis limit) {
  if (events_.empty()) return false;
  auto first = events_.begin();
  if (first->first.at > limit) return false;
  MoveTo(first->first.at);
  auto action = std::move(first->second);
  events_.erase(first);
  action();
  return true;
}

void ManualClock::SleepMs(Millis ms) {
  if (ms <= 0) return;
  const Millis target = now_ + ms;
  while (RunNextEventBefore(target)) {
  }
  MoveTo(target);
}

void ManualClock::Advance(Millis ms) { SleepMs(ms); }

void ManualClock::WaitUntil(std::span<Waitable* const> sources, Millis deadline) {
  while (!AnyReady(sources)) {
    if (RunNextEventBefore(deadline)) continue;
    if (deadline == kForever) {
      std::fprintf(stderr, "ManualClock: wait for ever with nothing scheduled\n");
      std::abort();
    }
    MoveTo(deadline);
    return;
  }
}

ManualClock::EventId ManualClock::Schedule(Millis at, std::function<void()> action) {
  const EventId id = next_id_++;
  events_.emplace(Key{at < now_ ? now_ : at, id}, std::move(action));
  return id;
}

void ManualClock::Cancel(EventId id) {
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->first.id == id) {
      events_.erase(it);
      return;
    }
  }
}

Clock& TheClock() {
  static SteadyClock steady;
  return g_installed != nullptr ? *g_installed : steady;
}

void InstallClock(Clock* clock) { g_installed = clock; }

void SetTimeScale(double factor) {
  if (factor > 0) g_time_scale = factor;
}

double TimeScale() { return g_time_scale; }

Millis Scaled(Millis ms) {
  return static_cast<Millis>(std::llround(static_cast<double>(ms) * g_time_scale));
}

}  // namespace tessaly::platform
