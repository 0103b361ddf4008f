// tessaly-line: a serial cable of a given speed between two pseudo-terminals,
// for measuring a transfer as it would run on a real line. Bytes cross each
// way no faster than 10 bit times apiece. The "host" end's turnaround (from
// the last byte the line delivered to it to the first byte it answers with)
// is recorded (answers after a pause of the protocol apart) and printed on SIGINT or SIGTERM, with the byte counts and the
// time the line was in use: every interval between two bytes except pauses
// longer than 100 ms, which the protocol makes on purpose.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "platform/stop_signal.h"

namespace {

using namespace tessaly;
using Nanos = std::int64_t;

constexpr Nanos kNanosPerMilli = 1000000;
constexpr platform::Millis kStopCheckMs = 200;
constexpr Nanos kPauseNs = 100 * kNanosPerMilli;
// What a line's transmit buffer holds: a writer that is further ahead waits,
// as on a real port, instead of seeing its bytes taken at once.
constexpr std::size_t kBufferBytes = 4096;

Nanos NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One way along the cable: bytes wait in `queue` until the line has carried
// the bytes before them.
struct Lane {
  platform::SerialPort& from;
  platform::SerialPort& to;
  std::deque<std::uint8_t> queue;
  Nanos next_out_ns = 0;
  long long carried = 0;
};

class Cable {
 public:
  Cable(platform::SerialPort& host, platform::SerialPort& peer, int baud)
      : byte_ns_(10LL * 1000000000LL / baud), to_peer_{host, peer, {}, 0, 0},
        to_host_{peer, host, {}, 0, 0} {}

  void Run(const std::atomic<bool>& stop) {
    while (!stop.load()) {
      const Nanos now = NowNs();
      Take(to_peer_, now, true);
      Take(to_host_, now, false);
      Deliver(to_peer_, now, false);
      Deliver(to_host_, now, true);
      // A full lane reads no more, so its writer is not waited on.
      std::vector<platform::Waitable*> sources;
      for (Lane* lane : {&to_peer_, &to_host_}) {
        if (lane->queue.size() < kBufferBytes) sources.push_back(&lane->from);
      }
      platform::TheClock().WaitUntil(sources, WakeMs());
    }
  }

  void Report() const {
    std::vector<Nanos> sorted = turnarounds_;
    std::sort(sorted.begin(), sorted.end());
    auto percentile = [&sorted](double p) {
      if (sorted.empty()) return 0.0;
      const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
      return static_cast<double>(sorted[index]) / 1000.0;
    };
    const double wire_ms =
        static_cast<double>((to_peer_.carried + to_host_.carried) * byte_ns_) / 1e6;
    std::printf("to-peer %lld\nto-host %lld\nwire-ms %.1f\nactive-ms %.1f\nturnarounds %zu\n"
                "pauses %ld\np50-us %.1f\np99-us %.1f\n",
                to_peer_.carried, to_host_.carried, wire_ms, static_cast<double>(active_ns_) / 1e6,
                sorted.size(), pauses_, percentile(0.50), percentile(0.99));
    std::fflush(stdout);
  }

 private:
  void Event(Nanos at) {
    if (last_event_ns_ != 0 && at - last_event_ns_ <= kPauseNs) active_ns_ += at - last_event_ns_;
    last_event_ns_ = at;
  }

  void Take(Lane& lane, Nanos now, bool from_host) {
    while (lane.queue.size() < kBufferBytes) {
      const int byte = lane.from.ReadByte();
      if (byte < 0) break;
      Event(now);
      if (from_host && awaiting_host_) {
        const Nanos turnaround = now - delivered_to_host_ns_;
        if (turnaround <= kPauseNs) {
          turnarounds_.push_back(turnaround);
        } else {
          ++pauses_;
        }
        awaiting_host_ = false;
      }
      if (lane.queue.empty()) lane.next_out_ns = std::max(lane.next_out_ns, now + byte_ns_);
      lane.queue.push_back(static_cast<std::uint8_t>(byte));
    }
  }

  void Deliver(Lane& lane, Nanos now, bool to_host) {
    while (!lane.queue.empty() && lane.next_out_ns <= now) {
      const std::uint8_t byte = lane.queue.front();
      if (lane.to.Write(&byte, 1) != 1) break;
      lane.queue.pop_front();
      ++lane.carried;
      Event(NowNs());
      lane.next_out_ns += byte_ns_;
      if (to_host) {
        delivered_to_host_ns_ = NowNs();
        awaiting_host_ = lane.queue.empty();
      }
    }
  }

  platform::Millis WakeMs() const {
    Nanos wake = (NowNs() / kNanosPerMilli + kStopCheckMs) * kNanosPerMilli;
    for (const Lane* lane : {&to_peer_, &to_host_}) {
      if (!lane->queue.empty()) wake = std::min(wake, lane->next_out_ns);
    }
    // The clock counts whole milliseconds of the same steady time.
    return (wake + kNanosPerMilli - 1) / kNanosPerMilli;
  }

  const Nanos byte_ns_;
  Lane to_peer_;
  Lane to_host_;
  bool awaiting_host_ = false;
  Nanos delivered_to_host_ns_ = 0;
  std::vector<Nanos> turnarounds_;
  long pauses_ = 0;  // answers later than kPauseNs, left out of the turnarounds
  Nanos last_event_ns_ = 0;
  Nanos active_ns_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int baud = argc == 2 ? std::atoi(argv[1]) : 0;
  if (baud <= 0) {
    std::fprintf(stderr, "usage: tessaly-line BAUD\n");
    return 2;
  }
  platform::PseudoTerminal host = platform::OpenPseudoTerminal();
  platform::PseudoTerminal peer = platform::OpenPseudoTerminal();
  if (!host.master || !peer.master) {
    std::fprintf(stderr, "tessaly-line: cannot create the pseudo-terminals\n");
    return 1;
  }
  std::atomic<bool> stop{false};
  platform::StopOnSignals(stop);
  std::printf("host %s\npeer %s\n", host.slave_path.c_str(), peer.slave_path.c_str());
  std::fflush(stdout);
  Cable cable(*host.master, *peer.master, baud);
  cable.Run(stop);
  cable.Report();
  return 0;
}
