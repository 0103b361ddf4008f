// The serial routines on the library's one open port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/serial_port.h"

namespace tessaly {

// The one open serial port of the library; empty while none is open.
extern std::unique_ptr<platform::SerialPort> g_hComm;

// Writes one byte (the low 8 bits), waiting at most `timeout_ms` (times the
// library's time scale) for the line to take it: 0 when written, 1 when the
// time ran out, -1 when the write failed.
int SerialWriteByte(int byte, platform::Millis timeout_ms);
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
bool SerialLineHungUp();
// Discards the input queue (non-zero) or the output queue (0) when it holds
// bytes; 1 when a needed purge failed, else 0.
int PurgeQueue(int input);
// Discards the output queue, then the input queue, each when it holds bytes;
// the result of the last purge done (1 failed), 0 when none was needed.
int PurgeQueues();
// Waits `ms` milliseconds (times the library's time scale) on the clock,
// serving no window messages.
void Delay(unsigned ms);

}  // namespace tessaly
