// The serial routines on one open port: the line the link talks over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/serial_port.h"

namespace tessaly {

class SerialLine {
 public:
  SerialLine() = default;
  explicit SerialLine(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {}

  // The open port; nullptr while none is open.
  platform::SerialPort* Port() const { return port_.get(); }
  // Makes `port` the line's port (the one held before is dropped).
  void Attach(std::unique_ptr<platform::SerialPort> port) { port_ = std::move(port); }
  // Hands the port back; the line has none afterwards.
  std::unique_ptr<platform::SerialPort> Detach() { return std::move(port_); }

  // Writes one byte (the low 8 bits), waiting at most `timeout_ms` (times the
  // library's time scale) for the line to take it: 0 when written, 1 when the
  // time ran out, -1 when the write failed.
  int SerialWriteByte(int byte, platform::Millis timeout_ms);
  // Writes the bytes as SerialWriteByte writes each, in one write as far as
  // the line takes them at once: 0 when all were written, else
  // SerialWriteByte's result for the first that was not.
  int SerialWriteBytes(std::span<const std::uint8_t> bytes, platform::Millis timeout_ms);
  // The next received byte, 0 to 255; -1 when none waits or the read failed.
  // A receive queue overflow is reported as error 45.
  int SerialReadByte();
  // Starts writing a buffer without waiting: what the line takes now; the
  // number of bytes written (the rest goes with SerialWriteMore), or -1 after
  // showing "WriteFile fails in fXmitBuffer". A full transmit queue is
  // reported as error 44 first.
  int fXmitBuffer(const std::uint8_t* buffer, std::size_t length);
  // Writes what the line takes now of the rest of a buffer: the number of
  // bytes written, or -1 after showing the same message as fXmitBuffer.
  int SerialWriteMore(const std::uint8_t* buffer, std::size_t length);
  // Lets waits on the line sleep until `bytes` bytes have arrived (1: every
  // byte), for a reader that knows at least that many are coming.
  void SerialSetReadThreshold(std::size_t bytes);
  // True when the line has hung up: nothing will come from it any more. A
  // write that fails on a hung-up line shows no message of its own.
  bool SerialLineHungUp() const;
  // Discards the input queue (non-zero) or the output queue (0) when it holds
  // bytes; 1 when a needed purge failed, else 0.
  int PurgeQueue(int input);
  // Discards the output queue, then the input queue, each when it holds bytes;
  // the result of the last purge done (1 failed), 0 when none was needed.
  int PurgeQueues();

 private:
  // 1 when the purge failed, else 0.
  int PurgeResult(platform::Queue queue);
  // Writes what the line takes now; -1 after the message for a failed write.
  int WriteNow(const std::uint8_t* buffer, std::size_t length);

  std::unique_ptr<platform::SerialPort> port_;
};

}  // namespace tessaly
