// POSIX termios serial ports: real devices and pseudo-terminals alike.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/read_minimum.h"
#include "platform/serial_port.h"
#include "platform/uucp_lock.h"

namespace tessaly::platform {

// The device path for a port name: "COM1" is /dev/ttyS0, "COM2" /dev/ttyS1,
// ...; any other name is taken as a path.
std::string DevicePathForPort(const std::string& name);

// The line settings that `ApplySettings` hands the driver: `current` with
// raw, byte-transparent input and output without software flow control,
// reads that return at once, and baud rate, byte size, parity and stop bits
// from `settings`. Hardware flow control stays as `current` had it. False
// when the baud rate has no termios speed.
bool MakeTermios(const termios& current, const LineSettings& settings, termios& out);

// Fails when the device cannot be opened, is not a terminal, or is held by
// another opener or a live process's UUCP lock. The port holds its own UUCP
// lock while it is open.
OpenedPort OpenTermiosPort(const std::string& name);

// An open terminal descriptor as a serial port; the port closes it.
class TermiosPort : public SerialPort {
 public:
  // `exclusive`: the descriptor holds an flock and TIOCEXCL, both released
  // on close, as is `lock`. The descriptor must be non-blocking. `path`
  // names the device in what the port says of it.
  TermiosPort(int fd, bool exclusive, UucpLock lock = {}, std::string path = {});
  ~TermiosPort() override;
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  bool Ready() const override;
  bool ReadyWithoutPolling() const override { return Buffered() > 0; }
  int PollDescriptor() const override;
  void Polled(short revents) override;
  PortResult<LineSettings> GetSettings() override;
  PortResult<> ApplySettings(const LineSettings& settings) override;
  PortResult<> SetQueueSizes(std::size_t input, std::size_t output) override;
  int ReadByte() override;
  PortResult<std::size_t> WriteSome(const std::uint8_t* data, std::size_t length) override;
  bool CanWrite() const override;
  PortStatus TakeStatus() override;
  PortStatus TakeConditions() override;
  bool CountsOverruns() const override { return has_counters_; }
  PortResult<> Purge(Queue queue) override;
  void SetReadThreshold(std::size_t bytes) override;
  bool HungUp() const override { return hung_up_; }
  PortResult<> CheckPresence() override;
  int HangUpDescriptor() const override { return fd_; }

 private:
  // The events poll() reports for the descriptor at once, 0 when none; a
  // hang-up among them is noted.
  short PollNow(short events) const;
  void NoteHangUp(short revents) const;
  bool OverrunsGrew();
  // The bytes in the driver's transmit queue, asked of the driver.
  std::size_t OutputQueued();
  // Refills the read buffer from the driver; false when nothing came.
  bool ReadFromDriver();
  // True when a read hands over everything that waits, up to its buffer.
  bool ReadsWhole() const;
  std::size_t Buffered() const { return read_end_ - read_next_; }

  int fd_;
  bool exclusive_;
  UucpLock lock_;
  std::string path_;
  // Once the far end has gone it stays gone: the descriptor would report
  // itself ready on every poll without a byte to read.
  mutable bool hung_up_ = false;
  std::size_t output_queue_size_ = 2048;
  // The transmit queue holds at most what was last counted in it and what
  // was written since; below its size it cannot be full, and nobody need
  // ask the driver. Unknown at the open.
  std::size_t output_bound_ = std::numeric_limits<std::size_t>::max();
  // What the terminal wakes its reader for (VMIN, at least 1); above
  // kWholeReadMost, a read hands over no more than that, whatever waits.
  std::size_t read_threshold_ = 1;
  ReadMinimum read_minimum_;
  unsigned overruns_seen_ = 0;
  WaitMark counted_;  // when the overrun counts were last asked
  // Pseudo-terminals keep no overrun counters; asking again would fail again.
  bool has_counters_ = true;
  // What one read took from the driver and ReadByte has not handed out yet:
  // a wake-up costs one read however many bytes the line delivered, a
  // whole block among them.
  std::array<std::uint8_t, 2048> read_buffer_{};
  std::size_t read_next_ = 0;
  std::size_t read_end_ = 0;
  // Set when a read came back short, emptying the driver's queue: a reader
  // that reads until nothing comes costs one read a wake-up.
  mutable WaitMark drained_;
};

}  // namespace tessaly::platform
