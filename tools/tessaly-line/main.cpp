// tessaly-line: a serial cable of a given speed between two pseudo-terminals,
// for measuring a transfer as it would run on a real line. Bytes cross each
// way no faster than 10 bit times apiece, and reach the far end as a USB
// serial adapter hands them over: what arrived in the last millisecond at
// once, and the last byte of a burst as soon as its stop bit has gone. The
// "host" end's turnaround (from the last byte the line delivered to it to
// the first byte it answers with) is recorded (answers after a pause of the
// protocol apart) and printed on SIGINT or SIGTERM, with the byte counts and
// the time the line was in use: every interval between two bytes except
// pauses longer than 100 ms, which the protocol makes on purpose. Given a
// file name after the speed, every turnaround goes there too, in
// microseconds, one a line (for percentiles over many cables).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "stop_signal.h"

namespace {

using namespace tessaly;
using platform::Nanos;

constexpr Nanos kNanosPerMilli = 1000000;
constexpr Nanos kStopCheckNs = 200 * kNanosPerMilli;
// How long bytes gather before they are handed over while more follow.
constexpr Nanos kChunkNs = kNanosPerMilli;
constexpr Nanos kPauseNs = 100 * kNanosPerMilli;
// What a line's transmit buffer holds: a writer that is further ahead waits,
// as on a real port, instead of seeing its bytes taken at once.
constexpr std::size_t kBufferBytes = 4096;

Nanos NowNs() { return platform::SteadyClock::NowNs(); }

// One way along the cable: bytes wait in `queue` until the line has carried
// the bytes before them.
struct Lane {
  platform::SerialPort& from;
  platform::SerialPort& to;
  std::deque<std::uint8_t> queue;
  Nanos next_out_ns = 0;
  long long carried = 0;
  bool far_end_full = false;  // the last hand-over found no room
};

class Cable {
 public:
  Cable(platform::SerialPort& host, platform::SerialPort& peer, int baud)
      : byte_ns_(10LL * 1000000000LL / baud), to_peer_{host, peer, {}, 0, 0, false},
        to_host_{peer, host, {}, 0, 0, false} {}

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
        if (lane->far_end_full) sources.push_back(&lane->to.WriteReadiness());
      }
      platform::SteadyClock::WaitUntilNs(sources, WakeNs());
    }
  }

  void WriteTurnarounds(const char* path) const {
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
      std::perror(path);
      return;
    }
    for (Nanos turnaround : turnarounds_) std::fprintf(out, "%.1f\n", turnaround / 1000.0);
    std::fclose(out);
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

  // Hands over in one write every byte whose stop bit has gone, as far as
  // the far end takes them.
  void Deliver(Lane& lane, Nanos now, bool to_host) {
    if (lane.queue.empty() || lane.next_out_ns > now) return;
    const auto due = std::min(lane.queue.size(),
                              static_cast<std::size_t>((now - lane.next_out_ns) / byte_ns_ + 1));
    chunk_.assign(lane.queue.begin(), lane.queue.begin() + static_cast<std::ptrdiff_t>(due));
    const std::size_t taken = lane.to.WriteSome(chunk_.data(), chunk_.size()).value_or(0);
    lane.far_end_full = taken == 0;
    if (taken == 0) return;
    lane.queue.erase(lane.queue.begin(), lane.queue.begin() + taken);
    lane.carried += taken;
    lane.next_out_ns += taken * byte_ns_;
    const Nanos delivered = NowNs();
    Event(delivered);
    if (to_host) {
      delivered_to_host_ns_ = delivered;
      awaiting_host_ = lane.queue.empty();
    }
  }

  // A millisecond after the next byte is due, or when the last queued byte
  // is, whichever comes first.
  Nanos WakeNs() const {
    Nanos wake = NowNs() + kStopCheckNs;
    for (const Lane* lane : {&to_peer_, &to_host_}) {
      if (lane->queue.empty() || lane->far_end_full) continue;
      const auto queued = static_cast<Nanos>(lane->queue.size());
      const Nanos last_due = lane->next_out_ns + (queued - 1) * byte_ns_;
      wake = std::min({wake, lane->next_out_ns + kChunkNs, last_due});
    }
    return wake;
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
  std::vector<std::uint8_t> chunk_;
};

}  // namespace

int main(int argc, char** argv) {
  const int baud = argc == 2 || argc == 3 ? std::atoi(argv[1]) : 0;
  if (baud <= 0) {
    std::fprintf(stderr, "usage: tessaly-line BAUD [TURNAROUND_FILE]\n");
    return 2;
  }
  platform::PseudoTerminal host = platform::OpenPseudoTerminal();
  platform::PseudoTerminal peer = platform::OpenPseudoTerminal();
  if (!host.master || !peer.master) {
    std::fprintf(stderr, "tessaly-line: cannot create the pseudo-terminals\n");
    return 1;
  }
  host::CatchStopSignals();
  std::printf("host %s\npeer %s\n", host.slave_path.c_str(), peer.slave_path.c_str());
  std::fflush(stdout);
  Cable cable(*host.master, *peer.master, baud);
  cable.Run(host::StopRequested());
  cable.Report();
  if (argc == 3) cable.WriteTurnarounds(argv[2]);
  return 0;
}
