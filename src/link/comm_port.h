// Opening, checking and closing the serial port for the host: the open line
// and why the last open did not happen.
#pragma once

#include <string>

#include "config/error_reports.h"
#include "link/line_trace.h"
#include "link/serial.h"
#include "platform/serial_port.h"

namespace tessaly {

// The line settings for fOpenComm's codes; each is looked up on its own.
platform::LineSettings LineSettingsFromCodes(int baud_code, int byte_size_code, int parity_code,
                                             int stop_bits_code);

class CommPort {
 public:
  // Ports opened are traced into `trace` while it is set; the port's and
  // the line's failures go to `reports`.
  CommPort(LineTrace& trace, ErrorReports& reports)
      : trace_(trace), reports_(reports), line_(reports) {}
  ~CommPort() = default;
  CommPort(const CommPort&) = delete;
  CommPort& operator=(const CommPort&) = delete;

  // Opens `port` as the line's port (closing the one held before) and sets
  // its line; 1 on success, else 0 after reporting the failed step's
  // message.
  int OpenComm(const std::string& port, int baud_code, int byte_size_code, int parity_code,
               int stop_bits_code);
  // Discards both queues and closes the line's port; 1 when a port was closed.
  int CloseComm();
  // True while OpenComm's port is open.
  bool CommIsOpen() const { return line_.Port() != nullptr; }
  // 1 when the port can be opened now; the line is not touched.
  int CheckComm(const std::string& port);
  // Why the last OpenComm or CheckComm did not open its port, e.g.
  // "/dev/ttyUSB0: Permission denied"; empty when the last one opened it.
  const std::string& PortError() const { return port_error_; }
  // The descriptor a host may poll for the open port's hang-up; -1 while no
  // port is open or the port has none.
  int HangUpDescriptor() const;
  // True while the open port's far end is there; false when none is open or
  // it has gone, and PortError then says why. Reads nothing from the line.
  bool CheckOpenPort();
  // Makes `reason` what PortError says: why an export was refused before it
  // reached the port.
  void SetPortError(std::string reason) { port_error_ = std::move(reason); }

  SerialLine& Line() { return line_; }

 private:
  // Opens `port`, keeping the reason when it does not open (and forgetting
  // the last reason when it does).
  std::unique_ptr<platform::SerialPort> OpenKeepingReason(const std::string& port);
  // Reports the failed step's message; the port just opened is closed.
  int FailOpen(std::string_view message, const std::string& port);

  LineTrace& trace_;
  ErrorReports& reports_;
  SerialLine line_;
  std::string port_error_;
};

}  // namespace tessaly
