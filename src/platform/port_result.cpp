/*
 * Turns an errno into a PortError: FaultOf picks the kind a caller decides by, SystemError adds
 * the text.
 */
#include "platform/port_result.h"

#include <cerrno>
#include <cstring>

namespace tessaly::platform {

namespace {

PortFault FaultOf(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return PortFault::kNoSuchPort;
    case EBUSY:
      return PortFault::kHeld;
    case EACCES:
    case EPERM:
      return PortFault::kDenied;
    case ENOTTY:
      return PortFault::kNotATerminal;
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
      return PortFault::kUnreachable;
    case EIO:
    case EPIPE:
    case ECONNRESET:
      return PortFault::kHungUp;
    // ENOMEM, for one, lands here.
    default:
      return PortFault::kFailed;
  }
}

}  // namespace

PortError SystemError(int error_number, const std::string& about) {
  // Copied at once, since a later strerror call may overwrite its buffer.
  const std::string words = std::strerror(error_number);
  // EBUSY about "COM1" gives kHeld and "COM1: " before the system's words.
  return {FaultOf(error_number), about.empty() ? words : about + ": " + words};
}

}  // namespace tessaly::platform
