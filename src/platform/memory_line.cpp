/*
 * Carries bytes between two in-memory ports that share one line object. A write goes through
 * Transmit, which applies the injected faults, logs the bytes and puts them straight into the
 * other end's input queue, where ReadByte finds them. No thread or lock is involved, so both ends
 * belong on one thread.
 */
#include "platform/memory_line.h"

#include <algorithm>

namespace tessaly::platform {

// Holds no state but its end: queues, settings and faults live in the shared line, which the port
// keeps alive.
class MemoryLine::Port final : public SerialPort {
 public:
  Port(std::shared_ptr<MemoryLine> line, End end) : line_(std::move(line)), end_(end) {}
  // Only the open flag is reset, so unread input and pending faults are still there when this end
  // is opened again.
  ~Port() override { line_->side(end_).open = false; }

  bool Ready() const override { return !line_->side(end_).input.empty(); }

  PortResult<LineSettings> GetSettings() override { return line_->side(end_).settings; }
  PortResult<> ApplySettings(const LineSettings& settings) override {
    line_->side(end_).settings = settings;
    return {};
  }
  PortResult<> SetQueueSizes(std::size_t, std::size_t) override { return {}; }

  int ReadByte() override {
    auto& input = line_->side(end_).input;
    if (input.empty()) return -1;
    const int byte = input.front();
    input.pop_front();
    return byte;
  }

  PortResult<std::size_t> WriteSome(const std::uint8_t* data, std::size_t length) override {
    return line_->Transmit(end_, data, length);
  }
  bool CanWrite() const override {
    const std::optional<std::size_t>& takes = line_->side(end_).takes;
    return !takes || *takes > 0;
  }

  PortStatus TakeStatus() override {
    Side& side = line_->side(end_);
    PortStatus status = side.pending;
    // Raised conditions are cleared once reported, while the queue size is taken fresh on each
    // call.
    side.pending = PortStatus{};
    status.input_queued = side.input.size();
    status.output_queued = 0;  // bytes reach the other end at once
    return status;
  }

  bool HungUp() const override { return line_->hung_up_; }

  PortResult<> Purge(Queue queue) override {
    if (queue == Queue::kInput) line_->side(end_).input.clear();
    return {};
  }

 private:
  std::shared_ptr<MemoryLine> line_;
  End end_;
};

std::shared_ptr<MemoryLine> MemoryLine::Create() {
  return std::shared_ptr<MemoryLine>(new MemoryLine());
}

std::unique_ptr<SerialPort> MemoryLine::OpenEnd(End end) {
  if (side(end).open) return nullptr;
  side(end).open = true;
  // shared_from_this needs the line to be owned by a shared_ptr already, which Create ensures.
  return std::make_unique<Port>(shared_from_this(), end);
}

std::vector<std::uint8_t> MemoryLine::BytesFrom(End from) const {
  std::vector<std::uint8_t> bytes;
  for (const WireByte& wire : log_) {
    if (wire.from == from) bytes.push_back(wire.byte);
  }
  return bytes;
}

PortResult<std::size_t> MemoryLine::Transmit(End from, const std::uint8_t* data,
                                             std::size_t length) {
  Side& sender = side(from);
  if (hung_up_) return PortError{PortFault::kHungUp, "the cable is cut"};
  // With 2 set, the first write lowers it to 1 and passes, the second reaches 0 and fails; at 0
  // the fault is off.
  if (sender.fail_write_in > 0 && --sender.fail_write_in == 0) {
    return PortError{PortFault::kFailed, "the write fails as the test asked"};
  }
  if (sender.takes) {
    length = std::min(length, *sender.takes);
    *sender.takes -= length;
    // The write that uses up the allowance still delivers its bytes. After HangUpAfter with 3, a
    // write of 5 passes on 3 and returns 3, and the next one fails.
    hung_up_ = *sender.takes == 0 && sender.hang_up_when_stopped;
  }
  Side& receiver = side(Other(from));
  const Millis now = TheClock().NowMs();
  for (std::size_t i = 0; i < length; ++i) {
    log_.push_back(WireByte{now, from, data[i]});
    receiver.input.push_back(data[i]);
  }
  // Runs inside the sender's write, after the whole batch is queued, so the callback can read all
  // of it.
  if (length > 0 && receiver.on_arrival) receiver.on_arrival();
  return length;
}

}  // namespace tessaly::platform
