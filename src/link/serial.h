// The serial routines on one open port: the line the link talks over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "config/error_reports.h"
#include "platform/port_result.h"
#include "platform/serial_port.h"

namespace tessaly {

// A byte from the line, 0 to 255; none when nothing came (or the read failed).
using ReceivedByte = std::optional<std::uint8_t>;

class SerialLine {
 public:
  // A line that hands the errors it meets to `reports`.
  explicit SerialLine(ErrorReports& reports, std::unique_ptr<platform::SerialPort> port = nullptr)
      : reports_(reports), port_(std::move(port)) {}

  // The open port; nullptr while none is open.
  platform::SerialPort* Port() const { return port_.get(); }
  // Makes `port` the line's port (the one held before is dropped).
  void Attach(std::unique_ptr<platform::SerialPort> port) { port_ = std::move(port); }
  // Hands the port back; the line has none afterwards.
  std::unique_ptr<platform::SerialPort> Detach() { return std::move(port_); }

  // Writes one byte (the low 8 bits), waiting at most `timeout_ms` for the
  // line to take it: the number of bytes written, 0 when the time ran out.
  platform::PortResult<std::size_t> SerialWriteByte(int byte, platform::Millis timeout_ms);
  // Writes the bytes as SerialWriteByte writes each, in one write as far as
  // the line takes them at once: the number written, fewer than all when
  // the time ran out for the next.
  platform::PortResult<std::size_t> SerialWriteBytes(std::span<const std::uint8_t> bytes,
                                                     platform::Millis timeout_ms);
  // The next received byte; none when none waits or the read failed. A
  // receive queue overflow is reported as error 45.
  ReceivedByte SerialReadByte();
  // Starts writing a buffer without waiting: the number of bytes the line
  // took now (the rest goes with SerialWriteMore); a write that failed is
  // reported as "WriteFile fails in fXmitBuffer". A full transmit queue is
  // reported as error 44 first.
  platform::PortResult<std::size_t> fXmitBuffer(const std::uint8_t* buffer, std::size_t length);
  // Writes what the line takes now of the rest of a buffer: the number of
  // bytes written; a failure is reported as fXmitBuffer reports it.
  platform::PortResult<std::size_t> SerialWriteMore(const std::uint8_t* buffer,
                                                    std::size_t length);
  // Lets waits on the line sleep until `bytes` bytes have arrived (1: every
  // byte), for a reader that knows at least that many are coming.
  void SerialSetReadThreshold(std::size_t bytes);
  // True when the line has hung up: nothing will come from it any more. A
  // write that fails on a hung-up line is not reported.
  bool SerialLineHungUp() const;
  // Discards the input queue (non-zero) or the output queue (0) when it holds
  // bytes; fails when a needed purge failed.
  platform::PortResult<> PurgeQueue(int input);
  // Discards the output queue, then the input queue, each when it holds
  // bytes: the outcome of the last purge done (none needed: success).
  platform::PortResult<> PurgeQueues();

 private:
  // Writes what the line takes now, reporting a failure.
  platform::PortResult<std::size_t> WriteNow(const std::uint8_t* buffer, std::size_t length);

  ErrorReports& reports_;
  std::unique_ptr<platform::SerialPort> port_;
};

}  // namespace tessaly
