// A serial line as the library needs it: byte-transparent, never blocking on
// a read, with its queues and the two error conditions of a PC port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/port_result.h"

namespace tessaly::platform {

enum class Parity { kNone, kOdd, kEven };

struct LineSettings {
  int baud = 9600;
  int byte_size = 8;  // 5 to 8
  Parity parity = Parity::kNone;
  int stop_bits = 1;  // 1 or 2
  bool operator==(const LineSettings&) const = default;
};

enum class Queue { kInput, kOutput };

// What the port reports when asked; asking clears the two conditions.
struct PortStatus {
  std::size_t input_queued = 0;
  std::size_t output_queued = 0;
  bool receive_overflow = false;
  bool transmit_full = false;
};

class SerialPort : public Waitable {
 public:
  SerialPort() : write_readiness_(*this) {}
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Ready(): at least one received byte waits.

  virtual PortResult<LineSettings> GetSettings() = 0;
  virtual PortResult<> ApplySettings(const LineSettings& settings) = 0;
  // Sizes of the driver's queues, in bytes.
  virtual PortResult<> SetQueueSizes(std::size_t input, std::size_t output) = 0;
  // The next received byte, 0 to 255; -1 when none waits or the read failed.
  // A failed read has no reason to give: a line whose far end has gone says
  // so through HungUp(), and any other failure is a byte that is not there.
  virtual int ReadByte() = 0;
  // Writes what the line takes now, without waiting: the number of bytes
  // taken (0 when it takes none).
  virtual PortResult<std::size_t> WriteSome(const std::uint8_t* data, std::size_t length) = 0;
  // True when the line would take at least one byte now.
  virtual bool CanWrite() const = 0;
  virtual PortStatus TakeStatus() = 0;
  // The two conditions alone, cleared as TakeStatus clears them; the queue
  // counts may be left at 0, so that a port that can tell a condition does
  // not hold need not ask its driver.
  virtual PortStatus TakeConditions() { return TakeStatus(); }
  // False when TakeStatus can never report a receive overflow (the driver
  // keeps no overrun counts): a reader need not ask after every empty read.
  virtual bool CountsOverruns() const { return true; }
  // Discards what the queue holds.
  virtual PortResult<> Purge(Queue queue) = 0;
  // A wait on the port (and Ready()) need not end before `bytes` bytes have
  // arrived, for a reader that knows at least that many are coming; 1 is
  // every byte. The port may keep a lower threshold than asked for. Reads
  // still take whatever is there.
  virtual void SetReadThreshold(std::size_t bytes) { (void)bytes; }
  // True when a wait with a threshold sleeps until that many bytes have
  // come (a socket's low-water mark). A terminal's threshold spares the
  // wait's return, not the wake-up: the process is woken for every piece the
  // driver receives, so a reader that wants to sleep through a block leaves
  // such a line out of its wait instead.
  virtual bool ThresholdSparesWakeUps() const { return false; }
  // True once the port has seen the far end go for good (a pseudo-terminal
  // or device server closed, an adapter pulled) while reading, writing,
  // checking Ready() or being waited on: nothing will arrive any more, and
  // the descriptor is no longer offered for polling. Costs no system call,
  // so a loop may ask it at every step.
  virtual bool HungUp() const { return false; }
  // Looks at once, without reading, whether the far end is still there:
  // nothing while it is, else why it has gone (PortFault::kHungUp), which
  // HungUp() then tells as well. For a line no transfer is using: a host
  // that holds its line between transfers learns that it dropped.
  virtual PortResult<> CheckPresence() {
    if (HungUp()) return PortError{PortFault::kHungUp, "the line hung up"};
    return {};
  }
  // A descriptor a host may add to its own wait to learn of a hang-up:
  // polled for POLLRDHUP alone (no POLLIN) it wakes when the far end goes,
  // never for data. The same while the port is open, hung up or not; -1 for
  // a port without one. Never read, written or closed by the host.
  virtual int HangUpDescriptor() const { return -1; }

  // Writes the buffer, waiting on the clock while the line takes nothing,
  // at most `timeout_ms` in all: the number of bytes written (fewer than
  // `length` when the time ran out).
  PortResult<std::size_t> Write(const std::uint8_t* data, std::size_t length, Millis timeout_ms = kForever);
  // Waits on the clock until a byte can be read or `timeout_ms` has passed.
  bool WaitReadable(Millis timeout_ms);
  // Ready when the line takes output, for waits that include writing.
  Waitable& WriteReadiness() { return write_readiness_; }

 private:
  class Writability final : public Waitable {
   public:
    explicit Writability(SerialPort& port) : port_(port) {}
    bool Ready() const override { return port_.CanWrite(); }
    int PollDescriptor() const override { return port_.PollDescriptor(); }
    bool PollsForWriting() const override { return true; }
    bool ReadyWithoutPolling() const override { return false; }
    // A poll for output that reported nothing says nothing of input.
    void Polled(short revents) override {
      if (revents != 0) port_.Polled(revents);
    }

   private:
    SerialPort& port_;
  };

  Writability write_readiness_;
};

// Opens a port by name for exclusive use: "COM1".."COMn" are /dev/ttyS0..,
// "socket://HOST:PORT" a raw TCP connection to a serial device server,
// "rfc2217://HOST:PORT" one that sets the server's line through the Telnet
// COM-PORT option, any other name a device path. Fails when the port cannot
// be opened (missing, not a terminal, held by another opener, root included,
// or by a UUCP lock; no server); the port is never null.
using OpenedPort = PortResult<std::unique_ptr<SerialPort>>;
OpenedPort OpenSerialPort(const std::string& name);
// Replaces the opener (tests hand out in-memory lines); an empty one restores
// the real ports. The opener's nullptr is a port of that name not found.
using PortOpener = std::function<std::unique_ptr<SerialPort>(const std::string& name)>;
void InstallPortOpener(PortOpener opener);

}  // namespace tessaly::platform
