// Opening, checking and closing the serial port for the host.
#pragma once

#include <string>

#include "platform/serial_port.h"

namespace tessaly {

// The line settings for fOpenComm's codes; each is looked up on its own.
platform::LineSettings LineSettingsFromCodes(int baud_code, int byte_size_code, int parity_code,
                                             int stop_bits_code);

// Opens `port` as g_hComm (closing the one held before) and sets its line; 1
// on success, else 0 after showing the failed step's message.
int OpenComm(const std::string& port, int baud_code, int byte_size_code, int parity_code,
             int stop_bits_code);
// Discards both queues and closes g_hComm; 1 when a port was closed.
int CloseComm();
// True while OpenComm's port is open.
bool CommIsOpen();
// 1 when the port can be opened now; g_hComm is not touched.
int CheckComm(const std::string& port);
// Why the last OpenComm or CheckComm did not open its port, e.g.
// "/dev/ttyUSB0: Permission denied"; empty when the last one opened it.
const std::string& PortError();
// Makes `reason` what PortError says: why an export was refused before it
// reached the port.
void SetPortError(std::string reason);

}  // namespace tessaly
