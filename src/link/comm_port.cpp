#include "link/comm_port.h"

#include <array>
#include <string_view>

namespace tessaly {

namespace {

using platform::Parity;

struct CodeRow {
  int baud;
  int byte_size;
  Parity parity;
};

// Codes 1 to 8; every other code takes kOtherCode.
constexpr std::array<CodeRow, 8> kCodeRows = {{
    {110, 5, Parity::kNone},
    {300, 6, Parity::kOdd},
    {600, 7, Parity::kEven},
    {1200, 8, Parity::kNone},
    {2400, 8, Parity::kNone},
    {4800, 8, Parity::kNone},
    {9600, 8, Parity::kNone},
    {19200, 8, Parity::kNone},
}};
constexpr CodeRow kOtherCode = {4800, 8, Parity::kNone};

const CodeRow& RowOf(int code) {
  return code >= 1 && code <= static_cast<int>(kCodeRows.size())
             ? kCodeRows[static_cast<std::size_t>(code - 1)]
             : kOtherCode;
}

constexpr unsigned kQueueSize = 2048;

// Nothing more is done about a queue that will not purge: the open goes on
// to set the line, the close lets go of the port all the same.
void DiscardBothQueues(platform::SerialPort& port) {
  static_cast<void>(port.Purge(platform::Queue::kOutput));
  static_cast<void>(port.Purge(platform::Queue::kInput));
}

// Bytes written just before the close (the DLE EOT of a cancelled exchange)
// are given the time they take on the line before the queues are discarded,
// so that the controller still sees them. A pseudo-terminal reports nothing
// queued, yet discards what its far end has not read yet: the margin covers it.
void LetWrittenBytesLeave(platform::SerialPort& port) {
  constexpr platform::Millis kMarginMs = 50;
  const std::size_t queued = port.TakeStatus().output_queued;
  const platform::PortResult<platform::LineSettings> settings = port.GetSettings();
  const int baud = settings && settings.value().baud > 0 ? settings.value().baud : 9600;
  platform::TheClock().SleepMs(static_cast<platform::Millis>(queued) * 10 * 1000 / baud + kMarginMs);
}

}  // namespace

platform::LineSettings LineSettingsFromCodes(int baud_code, int byte_size_code, int parity_code,
                                             int stop_bits_code) {
  platform::LineSettings settings;
  settings.baud = RowOf(baud_code).baud;
  settings.byte_size = RowOf(byte_size_code).byte_size;
  settings.parity = RowOf(parity_code).parity;
  // One and a half stop bits is never chosen.
  settings.stop_bits = stop_bits_code == 1 ? 1 : 2;
  return settings;
}

std::unique_ptr<platform::SerialPort> CommPort::OpenKeepingReason(const std::string& port) {
  platform::OpenedPort opened = platform::OpenSerialPort(port);
  port_error_ = opened.reason();
  return opened ? std::move(opened).value() : nullptr;
}

// The library's own message stays the one the host's users know; the host
// learns the reason from PortError.
int CommPort::FailOpen(std::string_view message, const std::string& port) {
  if (port_error_.empty()) port_error_ = port + ": " + std::string(message);
  reports_.ReportUnnumbered(message);
  return 0;
}

int CommPort::OpenComm(const std::string& port, int baud_code, int byte_size_code,
                       int parity_code, int stop_bits_code) {
  // A port still held would otherwise leak, and stay locked against its own
  // reopening.
  CloseComm();
  std::unique_ptr<platform::SerialPort> opened = OpenKeepingReason(port);
  if (!opened) return FailOpen("Invalid Communication Handle", port);
  DiscardBothQueues(*opened);
  if (!opened->SetQueueSizes(kQueueSize, kQueueSize)) {
    return FailOpen("Fail to setup comm.", port);
  }
  if (!opened->GetSettings()) return FailOpen("Fail to Getcomm State.", port);
  // The codes replace all four settings; the port keeps everything else
  // (hardware flow control, special characters) as its driver had it.
  const platform::LineSettings wanted =
      LineSettingsFromCodes(baud_code, byte_size_code, parity_code, stop_bits_code);
  if (const platform::PortResult<> applied = opened->ApplySettings(wanted); !applied) {
    if (!applied.reason().empty()) port_error_ = port + ": " + applied.reason();
    return FailOpen("Fail to Setup comm State.", port);
  }
  // Traced once its line is set, so that the trace's first remark tells it.
  line_.Attach(trace_.Traced(std::move(opened), port, wanted));
  return 1;
}

int CommPort::CloseComm() {
  std::unique_ptr<platform::SerialPort> port = line_.Detach();
  if (!port) return 0;
  LetWrittenBytesLeave(*port);
  DiscardBothQueues(*port);
  return 1;
}

int CommPort::HangUpDescriptor() const {
  const platform::SerialPort* port = line_.Port();
  return port != nullptr ? port->HangUpDescriptor() : -1;
}

bool CommPort::CheckOpenPort() {
  platform::SerialPort* port = line_.Port();
  if (port == nullptr) {
    port_error_ = "no port is open";
    return false;
  }
  const platform::PortResult<> present = port->CheckPresence();
  port_error_ = present.reason();
  return present.ok();
}

int CommPort::CheckComm(const std::string& port) {
  return OpenKeepingReason(port) != nullptr ? 1 : 0;
}

}  // namespace tessaly
