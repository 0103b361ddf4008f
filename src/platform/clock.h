// The one clock behind every wait and timer of the library.
//
// Real use runs on a steady clock. Tests install a manual clock whose time only
// moves when nothing else can happen: a wait jumps to the next scheduled event
// or deadline, so a 270-second time-out takes microseconds and always plays out
// the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <span>

namespace tessaly::platform {

using Millis = std::int64_t;
inline constexpr Millis kForever = std::numeric_limits<Millis>::max();
// Finer time, for waits that end within a millisecond (the end of a block
// at 115200 baud); kForever means no deadline here as well.
using Micros = std::int64_t;
inline constexpr Micros ToMicros(Millis ms) { return ms == kForever ? kForever : ms * 1000; }

// Something a wait can end on: a port with bytes to read, a queue of UI events.
class Waitable {
 public:
  virtual ~Waitable() = default;
  // True when there is something to take right now.
  virtual bool Ready() const = 0;
  // A descriptor that poll() reports readable (or writable, see below) when
  // Ready() would turn true; -1 when the source lives in memory only.
  virtual int PollDescriptor() const { return -1; }
  // True when the source is ready once its descriptor takes output.
  virtual bool PollsForWriting() const { return false; }
  // What Ready() knows beyond what poll() shows for the descriptor (bytes
  // already read into memory): a wait that polls the descriptor asks only
  // this, which costs no system call.
  virtual bool ReadyWithoutPolling() const { return Ready(); }
  // What a wait's poll() reported for the descriptor (a hang-up among
  // it); 0 when it reported nothing by the poll's end.
  virtual void Polled(short revents) { (void)revents; }
};

// The most sources one wait watches through their descriptors; a caller
// that hands more checks the rest only when the wait ends otherwise.
inline constexpr std::size_t kMaxPolledSources = 16;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Millis NowMs() = 0;
  // The same time to the microsecond, where the clock has it.
  virtual Micros NowUs() { return ToMicros(NowMs()); }
  // Blocks for `ms` milliseconds (never spins).
  virtual void SleepMs(Millis ms) = 0;
  // Returns as soon as one of `sources` is ready or the absolute time
  // `deadline` has come, whichever is first.
  virtual void WaitUntil(std::span<Waitable* const> sources, Millis deadline) = 0;
  // The same with the deadline in microseconds; a clock that counts whole
  // milliseconds meets it at the end of its millisecond.
  virtual void WaitUntilUs(std::span<Waitable* const> sources, Micros deadline);

  // How many sleeps and waits the clock has begun.
  std::uint64_t Waits() const { return waits_; }

 protected:
  void CountWait() { ++waits_; }

 private:
  std::uint64_t waits_ = 0;
};

// A moment between two waits of the clock in force: a reader that found its
// line empty need not look again before the process waits, for what came
// since is a few microseconds' worth, which the next wait sees at once.
class WaitMark {
 public:
  void Set();
  void Clear() { clock_ = nullptr; }
  // True when set and the clock in force has not waited since.
  bool Holds() const;

 private:
  const Clock* clock_ = nullptr;
  std::uint64_t waits_ = 0;
};

using Nanos = std::int64_t;

class SteadyClock final : public Clock {
 public:
  Millis NowMs() override;
  Micros NowUs() override;
  void SleepMs(Millis ms) override;
  void WaitUntil(std::span<Waitable* const> sources, Millis deadline) override;
  void WaitUntilUs(std::span<Waitable* const> sources, Micros deadline) override;

  // The same steady time and wait in nanoseconds, for a tool that paces a
  // line more finely than the library's milliseconds.
  static Nanos NowNs();
  static void WaitUntilNs(std::span<Waitable* const> sources, Nanos deadline_ns);
};

// Discrete-event time for tests. Work that happens "elsewhere" (the simulated
// controller, bytes travelling on a paced line) is scheduled as events; a
// sleep or wait runs the events that fall due on its way, in time order.
class ManualClock final : public Clock {
 public:
  using EventId = std::uint64_t;

  explicit ManualClock(Millis start = 0) : now_(start) {}

  Millis NowMs() override { return now_; }
  void SleepMs(Millis ms) override;
  void WaitUntil(std::span<Waitable* const> sources, Millis deadline) override;

  // Runs `action` when the clock reaches `at` (at once on the next wait when
  // `at` is not later than now). Events at the same time run in the order
  // they were scheduled.
  EventId Schedule(Millis at, std::function<void()> action);
  void Cancel(EventId id);
  // Runs every event that falls due within the next `ms` milliseconds.
  void Advance(Millis ms);
  // Time beyond which a wait is taken for a hang: the process aborts with a
  // message instead of running a test forever.
  void SetHorizon(Millis horizon) { horizon_ = horizon; }
  bool HasPendingEvents() const { return !events_.empty(); }

 private:
  // Runs the earliest event if it is due no later than `limit`.
  bool RunNextEventBefore(Millis limit);
  void MoveTo(Millis t);

  struct Key {
    Millis at;
    EventId id;
    bool operator<(const Key& o) const { return at != o.at ? at < o.at : id < o.id; }
  };
  Millis now_;
  Millis horizon_ = 7 * 24 * 3600 * 1000LL;
  EventId next_id_ = 1;
  std::map<Key, std::function<void()>> events_;
};

// The clock in force; a steady clock unless a test installed another.
Clock& TheClock();
// Installs `clock` (nullptr restores the steady clock). The caller keeps it
// alive while it is installed.
void InstallClock(Clock* clock);

// The factor applied to every timer period, time-out and pause of the
// library (not to the automation's idle pacing). A new scale is 1.
class TimeScale {
 public:
  // Factors of 0 or less are ignored.
  void Set(double factor) {
    if (factor > 0) factor_ = factor;
  }
  // `ms` multiplied by the factor, rounded to whole milliseconds.
  Millis Scaled(Millis ms) const;

 private:
  double factor_ = 1.0;
};

// Waits `ms` milliseconds times `scale` on the clock, serving no window
// messages.
void Delay(const TimeScale& scale, unsigned ms);
// How each Delay waits until the time given: the windows on screen show
// what came before the pause, and what the host itself waits for is still
// served. Empty: a plain sleep on the clock.
void SetPause(std::function<void(Millis until)> pause);

}  // namespace tessaly::platform
