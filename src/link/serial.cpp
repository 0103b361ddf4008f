/*
 * Carries bytes between the link and a port that may be absent, and turns the port's results into
 * plain integers. SerialWriteByte and SerialWriteBytes may wait for the line, while fXmitBuffer
 * and SerialWriteMore share WriteNow and return with whatever went out at once. Queue conditions
 * become errors on the way: a full transmit queue before a buffer is started, a receive overflow
 * when a read finds no byte.
 */
#include "link/serial.h"

#include "config/error_table.h"
#include "platform/ui/message_box.h"

namespace tessaly {

namespace {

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

// Uses port_ unchecked, so a caller must have made sure that a port is there.
int SerialLine::PurgeResult(platform::Queue queue) { return port_->Purge(queue) ? 0 : 1; }

int SerialLine::WriteNow(const std::uint8_t* buffer, std::size_t length) {
  if (port_) {
    const platform::PortResult<std::size_t> written = port_->WriteSome(buffer, length);
    if (written) return static_cast<int>(written.value());
  }
  // Without a port SerialLineHungUp gives false, so that case shows the message too; only a
  // hung-up port fails quietly.
  if (!SerialLineHungUp()) {
    ui::MessageBox("WriteFile fails in fXmitBuffer", 0, ui::kUnnumberedError);
  }
  return -1;
}

int SerialLine::SerialWriteByte(int byte, platform::Millis timeout_ms) {
  if (!port_) return -1;
  const auto low = static_cast<std::uint8_t>(byte & 0xFF);
  const platform::PortResult<std::size_t> written =
      port_->Write(&low, 1, platform::Scaled(timeout_ms));
  if (!written) return -1;
  return written.value() == 1 ? 0 : 1;
}

int SerialLine::SerialWriteBytes(std::span<const std::uint8_t> bytes, platform::Millis timeout_ms) {
  if (!port_) return -1;
  const platform::PortResult<std::size_t> at_once = port_->WriteSome(bytes.data(), bytes.size());
  if (!at_once) return -1;
  // Each byte left over gets the full timeout_ms for itself: when 3 of 5 bytes go at once, the
  // last two may together wait twice that long.
  for (const std::uint8_t byte : bytes.subspan(at_once.value())) {
    const int result = SerialWriteByte(byte, timeout_ms);
    if (result != 0) return result;
  }
  return 0;
}

int SerialLine::SerialReadByte() {
  if (!port_) return -1;
  const int byte = port_->ReadByte();
  if (byte >= 0) return byte;
  // Reached only when the read gave no byte, so an overflow is not reported while reads still
  // deliver. The caller gets -1 with or without the error.
  if (port_->CountsOverruns() && OnlyReceiveOverflow(port_->TakeConditions())) {
    ReportError(Error::kReceiveQueueOverflow);
  }
  return -1;
}

int SerialLine::fXmitBuffer(const std::uint8_t* buffer, std::size_t length) {
  // The error does not stop the write: WriteNow still runs, and its result is what the caller
  // gets.
  if (port_ && OnlyTransmitFull(port_->TakeConditions())) ReportError(Error::kTransmitQueueFull);
  return WriteNow(buffer, length);
}

int SerialLine::SerialWriteMore(const std::uint8_t* buffer, std::size_t length) {
  return WriteNow(buffer, length);
}

void SerialLine::SerialSetReadThreshold(std::size_t bytes) {
  if (port_) port_->SetReadThreshold(bytes);
}

bool SerialLine::SerialLineHungUp() const { return port_ && port_->HungUp(); }

int SerialLine::PurgeQueue(int input) {
  if (!port_) return 0;
  const platform::Queue queue = input != 0 ? platform::Queue::kInput : platform::Queue::kOutput;
  return Held(port_->TakeStatus(), queue) > 0 ? PurgeResult(queue) : 0;
}

int SerialLine::PurgeQueues() {
  if (!port_) return 0;
  const platform::PortStatus status = port_->TakeStatus();
  int result = 0;
  for (const platform::Queue queue : {platform::Queue::kOutput, platform::Queue::kInput}) {
    if (Held(status, queue) > 0) result = PurgeResult(queue);
  }
  return result;
}

}  // namespace tessaly
