// An in-memory cable with a serial port at each end, for tests: the PC end is
// handed to the library, the far end to the simulated controller. Every byte
// is logged with the clock's time, and faults can be injected at either end.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/serial_port.h"

namespace tessaly::platform {

enum class End { kPc, kFar };

struct WireByte {
  Millis at;
  End from;
  std::uint8_t byte;
  bool operator==(const WireByte&) const = default;
};

class MemoryLine : public std::enable_shared_from_this<MemoryLine> {
 public:
  static std::shared_ptr<MemoryLine> Create();

  // Opens one end; nullptr while that end is already open (exclusive use).
  std::unique_ptr<SerialPort> OpenEnd(End end);
  bool IsOpen(End end) const { return side(end).open; }

  // Called, on the writer's turn, each time bytes arrive at `end`.
  void OnArrival(End end, std::function<void()> notify) { side(end).on_arrival = std::move(notify); }

  const std::vector<WireByte>& Log() const { return log_; }
  // Every byte written from `from`, in order.
  std::vector<std::uint8_t> BytesFrom(End from) const;
  void ClearLog() { log_.clear(); }

  // The `nth` write from `end` from now on (1 = the next one) fails.
  void FailWriteFrom(End end, int nth) { side(end).fail_write_in = nth; }
  // True while that write fault has not fired yet.
  bool WriteFaultPending(End end) const { return side(end).fail_write_in > 0; }
  // Writes from `end` take `count` more bytes, then none (a line held back
  // by flow control, a peer that stopped reading) until resumed.
  void StopTakingFrom(End end, std::size_t count) { side(end).takes = count; }
  void ResumeTakingFrom(End end) { side(end).takes.reset(); }
  // After `count` more bytes written from `end` the cable is cut: both ends
  // hang up, and every write fails.
  void HangUpAfter(End end, std::size_t count) {
    StopTakingFrom(end, count);
    side(end).hang_up_when_stopped = true;
  }
  bool HungUp() const { return hung_up_; }
  // The next status query at `end` reports the condition once.
  void RaiseReceiveOverflow(End end) { side(end).pending.receive_overflow = true; }
  void RaiseTransmitFull(End end) { side(end).pending.transmit_full = true; }
  // The last settings applied at `end`.
  const LineSettings& SettingsAt(End end) const { return side(end).settings; }

 private:
  class Port;
  struct Side {
    bool open = false;
    std::deque<std::uint8_t> input;
    LineSettings settings;
    PortStatus pending;
    int fail_write_in = 0;
    std::optional<std::size_t> takes;  // bytes still taken, when limited
    bool hang_up_when_stopped = false;
    std::function<void()> on_arrival;
  };
  static End Other(End end) { return end == End::kPc ? End::kFar : End::kPc; }
  Side& side(End end) { return end == End::kPc ? pc_ : far_; }
  const Side& side(End end) const { return end == End::kPc ? pc_ : far_; }
  PortResult<std::size_t> Transmit(End from, const std::uint8_t* data, std::size_t length);

  Side pc_;
  Side far_;
  bool hung_up_ = false;
  std::vector<WireByte> log_;
};

}  // namespace tessaly::platform
