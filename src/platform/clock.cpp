/*
 * Carries out waits on two kinds of clock. SteadyClock blocks in ppoll until a source is ready or
 * the deadline comes, while ManualClock runs scheduled events and moves its own time forward
 * instead of blocking. The steady waits all end in one nanosecond loop; ManualClock inherits the
 * microsecond wait that rounds to milliseconds. Callers reach the clock in force through TheClock,
 * and its count of sleeps and waits lets a WaitMark tell whether one has begun since it was set.
 */
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tessaly::platform {

namespace {

bool AnyReady(std::span<Waitable* const> sources) {
  for (const Waitable* source : sources) {
    if (source != nullptr && source->Ready()) return true;
  }
  return false;
}

constexpr Nanos kNanosPerMilli = 1000000;
constexpr Nanos kNanosPerMicro = 1000;
constexpr Nanos kNanosPerSecond = 1000000000;
constexpr Nanos kForeverNs = std::numeric_limits<Nanos>::max();
// A wait with no deadline still looks at the time now and then.
constexpr Nanos kMaxPollNs = 60 * kNanosPerSecond;


// The sources a wait hands to poll(), and the readiness of all of them that
// poll() cannot see.
class PollSet {
 public:
  explicit PollSet(std::span<Waitable* const> sources) : sources_(sources) {
    for (Waitable* source : sources) {
      // Sources left out here, for want of a descriptor or of room, are asked for their full
      // Ready() in AnyReadyBesidesPolling.
      if (source == nullptr || source->PollDescriptor() < 0 || count_ == kMaxPolledSources) continue;
      const short events = source->PollsForWriting() ? POLLOUT : POLLIN;
      fds_[count_] = pollfd{source->PollDescriptor(), events, 0};
      // Both arrays use the same index, because Poll hands fds_[i].revents to polled_[i].
      polled_[count_++] = source;
    }
  }

  bool AnyReadyBesidesPolling() const {
    for (Waitable* source : sources_) {
      if (source == nullptr) continue;
      const bool polled = std::find(polled_.begin(), polled_.begin() + count_, source) !=
                          polled_.begin() + count_;
      if (polled ? source->ReadyWithoutPolling() : source->Ready()) return true;
    }
    return false;
  }

  // poll() for at most `timeout_ns`, as its result; each source is told
  // what its descriptor reported, 0 when nothing.
  int Poll(Nanos timeout_ns) {
    const timespec timeout{static_cast<time_t>(timeout_ns / kNanosPerSecond),
                           static_cast<long>(timeout_ns % kNanosPerSecond)};
    const int rc = ::ppoll(fds_.data(), count_, &timeout, nullptr);
    // After a failed poll no source is told anything; after a time-out each polled one is told 0.
    for (std::size_t i = 0; rc >= 0 && i < count_; ++i) polled_[i]->Polled(fds_[i].revents);
    return rc;
  }

 private:
  std::span<Waitable* const> sources_;
  std::array<pollfd, kMaxPolledSources> fds_{};
  std::array<Waitable*, kMaxPolledSources> polled_{};
  std::size_t count_ = 0;
};

Clock* g_installed = nullptr;

}  // namespace

void Clock::WaitUntilUs(std::span<Waitable* const> sources, Micros deadline) {
  // Rounds up so that the wait does not end early: 1500 us becomes 2 ms, 2000 us stays 2 ms.
  // Dividing kForever would make it an ordinary finite deadline.
  const Millis rounded_up = deadline == kForever ? kForever : deadline / 1000 + (deadline % 1000 > 0);
  WaitUntil(sources, rounded_up);
}

Millis SteadyClock::NowMs() { return NowNs() / kNanosPerMilli; }

Micros SteadyClock::NowUs() { return NowNs() / kNanosPerMicro; }

Nanos SteadyClock::NowNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepMs(Millis ms) {
  CountWait();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SteadyClock::WaitUntil(std::span<Waitable* const> sources, Millis deadline) {
  // Counting is left to WaitUntilUs, so one wait counts once.
  WaitUntilUs(sources, ToMicros(deadline));
}

void SteadyClock::WaitUntilUs(std::span<Waitable* const> sources, Micros deadline) {
  CountWait();
  // A deadline whose nanoseconds would overflow 64 bits counts as endless, kForever among them.
  const bool endless = deadline > kForever / kNanosPerMicro;
  WaitUntilNs(sources, endless ? kForeverNs : deadline * kNanosPerMicro);
}

void SteadyClock::WaitUntilNs(std::span<Waitable* const> sources, Nanos deadline_ns) {
  PollSet polls(sources);
  // A source that is only in memory can turn ready only through this thread,
  // so checking it once before blocking is enough.
  while (!polls.AnyReadyBesidesPolling()) {
    const Nanos now = NowNs();
    if (deadline_ns != kForeverNs && now >= deadline_ns) return;
    const Nanos left = deadline_ns == kForeverNs ? kMaxPollNs : deadline_ns - now;
    // After a time-out or a signal the loop checks the sources again and works out the rest from
    // the clock, so interruptions do not lengthen the wait.
    const int rc = polls.Poll(std::min(left, kMaxPollNs));
    if (rc > 0) return;
    // Any other poll error ends the wait, so a return alone does not prove that a source is ready
    // or the deadline has come.
    if (rc < 0 && errno != EINTR) return;
  }
}

void ManualClock::MoveTo(Millis t) {
  // Time only moves forward; an earlier or equal time changes nothing.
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
  // The action is moved out and its entry erased before it runs, because it may itself schedule or
  // cancel events.
  auto action = std::move(first->second);
  events_.erase(first);
  action();
  return true;
}

void ManualClock::SleepMs(Millis ms) {
  CountWait();
  if (ms <= 0) return;
  // Fixed before any event runs, since events move now_. Sleeping 50 ms from 100 with an event at
  // 120 runs it at 120 and ends at 150.
  const Millis target = now_ + ms;
  while (RunNextEventBefore(target)) {
  }
  MoveTo(target);
}

void ManualClock::Advance(Millis ms) { SleepMs(ms); }

void ManualClock::WaitUntil(std::span<Waitable* const> sources, Millis deadline) {
  CountWait();
  // Sources are checked after every single event, so the wait stops at the time of the event that
  // made one ready and later events stay queued.
  while (!AnyReady(sources)) {
    if (RunNextEventBefore(deadline)) continue;
    // No event lies beyond kForever, so none is left here that could end the wait.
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
  // A past time becomes now, and the larger id puts the event behind those already due at that
  // time.
  events_.emplace(Key{at < now_ ? now_ : at, id}, std::move(action));
  return id;
}

void ManualClock::Cancel(EventId id) {
  // The map is ordered by time, so the id has to be searched for; one that has already run is not
  // found and nothing changes.
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->first.id == id) {
      events_.erase(it);
      return;
    }
  }
}

void WaitMark::Set() {
  clock_ = &TheClock();
  waits_ = clock_->Waits();
}

// The clock is compared as well, since another clock's count could happen to match. A cleared mark
// holds a null pointer and so never holds.
bool WaitMark::Holds() const { return clock_ == &TheClock() && clock_->Waits() == waits_; }

Clock& TheClock() {
  static SteadyClock steady;
  return g_installed != nullptr ? *g_installed : steady;
}

void InstallClock(Clock* clock) { g_installed = clock; }

Millis TimeScale::Scaled(Millis ms) const {
  // Halves round away from zero: 5 ms at a factor of 0.5 gives 3 ms.
  return static_cast<Millis>(std::llround(static_cast<double>(ms) * factor_));
}

namespace {
std::function<void(Millis)>& Pause() {
  // Built on first use, so SetPause works even during static initialisation.
  static std::function<void(Millis)> pause;
  return pause;
}
}  // namespace

void Delay(const TimeScale& scale, unsigned ms) {
  Clock& clock = TheClock();
  if (!Pause()) {
    clock.SleepMs(scale.Scaled(ms));
    return;
  }
  // The hook gets an absolute time, not a length: 1000 ms at a factor of 0.5, begun at 2000,
  // passes 2500.
  Pause()(clock.NowMs() + scale.Scaled(ms));
}

void SetPause(std::function<void(Millis until)> pause) { Pause() = std::move(pause); }

}  // namespace tessaly::platform
