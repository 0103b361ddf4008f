/*
 * Hands reads, writes and purges to the one attached port and turns its failures and conditions
 * into error reports. fXmitBuffer starts a buffer and SerialWriteMore continues it, both through
 * WriteNow, which reports a failure; the writers with a time-out pass a failure back unreported.
 * With no port attached, writes fail with NoPort, reads give nothing and purges succeed.
 */
#include "link/serial.h"

namespace tessaly {

namespace {

using platform::PortResult;

constexpr std::string_view kWriteFails = "WriteFile fails in fXmitBuffer";

platform::PortError NoPort() { return {platform::PortFault::kFailed, "no port is open"}; }

// The port reports its conditions as one error word; an error is raised only
// when its condition is the one and only condition reported.
bool OnlyReceiveOverflow(const platform::PortStatus& status) {
  return status.receive_overflow && !status.transmit_full;
}

bool OnlyTransmitFull(const platform::PortStatus& status) {
  return status.transmit_full && !status.receive_overflow;
}

std::size_t Held(const platform::PortStatus& status, platform::Queue queue) {
  return queue == platform::Queue::kInput ? status.input_queued : status.output_queued;
}

}  // namespace

PortResult<std::size_t> SerialLine::WriteNow(const std::uint8_t* buffer, std::size_t length) {
  PortResult<std::size_t> written = port_ ? port_->WriteSome(buffer, length) : NoPort();
  // A missing port does not count as hung up, so a write without one is reported too.
  if (!written && !SerialLineHungUp()) reports_.ReportUnnumbered(kWriteFails);
  return written;
}

PortResult<std::size_t> SerialLine::SerialWriteByte(int byte, platform::Millis timeout_ms) {
  if (!port_) return NoPort();
  const auto low = static_cast<std::uint8_t>(byte & 0xFF);
  return port_->Write(&low, 1, timeout_ms);
}

PortResult<std::size_t> SerialLine::SerialWriteBytes(std::span<const std::uint8_t> bytes,
                                                     platform::Millis timeout_ms) {
  if (!port_) return NoPort();
  // The whole span is tried first without waiting; only the leftover goes byte by byte, each with
  // its own time-out. If six of ten bytes go at once, the other four may together wait up to four
  // times timeout_ms.
  const PortResult<std::size_t> at_once = port_->WriteSome(bytes.data(), bytes.size());
  if (!at_once) return at_once;
  std::size_t written = at_once.value();
  for (const std::uint8_t byte : bytes.subspan(written)) {
    const PortResult<std::size_t> one = SerialWriteByte(byte, timeout_ms);
    // A failure is returned in place of the count of bytes already written.
    if (!one) return one;
    if (one.value() == 0) break;
    ++written;
  }
  return written;
}

ReceivedByte SerialLine::SerialReadByte() {
  if (!port_) return std::nullopt;
  const int byte = port_->ReadByte();
  if (byte >= 0) return static_cast<std::uint8_t>(byte);
  // Conditions are taken only after a read that gave no byte, and the order of the test keeps
  // TakeConditions from being called on a port that does not count overruns.
  if (port_->CountsOverruns() && OnlyReceiveOverflow(port_->TakeConditions())) {
    reports_.Report(Error::kReceiveQueueOverflow);
  }
  return std::nullopt;
}

PortResult<std::size_t> SerialLine::fXmitBuffer(const std::uint8_t* buffer, std::size_t length) {
  // Taken before the write, so the report tells of the queue as earlier writes left it; the write
  // is tried either way.
  if (port_ && OnlyTransmitFull(port_->TakeConditions())) {
    reports_.Report(Error::kTransmitQueueFull);
  }
  return WriteNow(buffer, length);
}

PortResult<std::size_t> SerialLine::SerialWriteMore(const std::uint8_t* buffer,
                                                    std::size_t length) {
  return WriteNow(buffer, length);
}

void SerialLine::SerialSetReadThreshold(std::size_t bytes) {
  if (port_) port_->SetReadThreshold(bytes);
}

bool SerialLine::SerialLineHungUp() const { return port_ && port_->HungUp(); }

PortResult<> SerialLine::PurgeQueue(int input) {
  if (!port_) return {};
  const platform::Queue queue = input != 0 ? platform::Queue::kInput : platform::Queue::kOutput;
  if (Held(port_->TakeStatus(), queue) == 0) return {};
  return port_->Purge(queue);
}

PortResult<> SerialLine::PurgeQueues() {
  if (!port_) return {};
  // This one status, taken before either purge, decides for both queues.
  const platform::PortStatus status = port_->TakeStatus();
  PortResult<> result;
  for (const platform::Queue queue : {platform::Queue::kOutput, platform::Queue::kInput}) {
    if (Held(status, queue) > 0) result = port_->Purge(queue);
  }
  return result;
}

}  // namespace tessaly
