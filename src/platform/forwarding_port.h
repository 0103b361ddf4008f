// A port that hands every call on to the port it wraps, so that a wrapper
// (a trace, a test's double) overrides only what it changes.
#pragma once

#include <memory>
#include <utility>

#include "platform/serial_port.h"

namespace tessaly::platform {

// The wrapper keeps no state but the inner port, so results and errors pass through unchanged.
// Calls that work together need overriding together: a wrapper that holds back bytes it has read
// must also answer for them in Ready() and ReadyWithoutPolling().
class ForwardingPort : public SerialPort {
 public:
  // Takes ownership; `inner` must not be null, since the calls use it unchecked.
  explicit ForwardingPort(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}

  bool Ready() const override { return inner_->Ready(); }
  bool ReadyWithoutPolling() const override { return inner_->ReadyWithoutPolling(); }
  int PollDescriptor() const override { return inner_->PollDescriptor(); }
  // The inner port may keep its own account of what a poll found, as the network port does, so an
  // override should still pass this on.
  void Polled(short revents) override { inner_->Polled(revents); }

  PortResult<LineSettings> GetSettings() override { return inner_->GetSettings(); }
  PortResult<> ApplySettings(const LineSettings& settings) override {
    return inner_->ApplySettings(settings);
  }
  PortResult<> SetQueueSizes(std::size_t input, std::size_t output) override {
    return inner_->SetQueueSizes(input, output);
  }
  int ReadByte() override { return inner_->ReadByte(); }
  // The count can be below `length`: if 3 of 8 bytes are taken, a trace should record only those
  // 3.
  PortResult<std::size_t> WriteSome(const std::uint8_t* data, std::size_t length) override {
    return inner_->WriteSome(data, length);
  }
  bool CanWrite() const override { return inner_->CanWrite(); }
  PortStatus TakeStatus() override { return inner_->TakeStatus(); }
  PortStatus TakeConditions() override { return inner_->TakeConditions(); }
  bool CountsOverruns() const override { return inner_->CountsOverruns(); }
  PortResult<> Purge(Queue queue) override { return inner_->Purge(queue); }
  void SetReadThreshold(std::size_t bytes) override { inner_->SetReadThreshold(bytes); }
  bool ThresholdSparesWakeUps() const override { return inner_->ThresholdSparesWakeUps(); }
  bool HungUp() const override { return inner_->HungUp(); }
  PortResult<> CheckPresence() override { return inner_->CheckPresence(); }
  int HangUpDescriptor() const override { return inner_->HangUpDescriptor(); }

 protected:
  // Calls made through this reference bypass the wrapper's own overrides.
  SerialPort& Inner() const { return *inner_; }

 private:
  std::unique_ptr<SerialPort> inner_;
};

}  // namespace tessaly::platform
