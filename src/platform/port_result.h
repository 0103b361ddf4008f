// What a call on a serial port came to: the value it gives, or the way it
// failed with the system's words for why. One closed set of failures for
// every port, local or on the network, so that a caller decides by kind and
// shows or keeps the text.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tessaly::platform {

enum class PortFault {
  kNoSuchPort,    // nothing answers to the name (no device, a name that names no port)
  kHeld,          // another opener, a lock file or exclusive mode holds the port
  kDenied,        // the user may not open it
  kNotATerminal,  // the device opened is no serial line
  kUnreachable,   // no device server accepted a connection
  kRefused,       // the line does not take what was asked (a speed, the server's answers)
  kHungUp,        // the far end has gone for good
  kFailed,        // the system refused the call for another reason
};

struct PortError {
  PortFault fault = PortFault::kFailed;
  // The reason as a user reads it: strerror's words, or the port's own.
  std::string reason;
};

// The failure that `error_number` (an errno) names, in strerror's words
// after "`about`: " when `about` is given.
PortError SystemError(int error_number, const std::string& about = {});

// A value of T, or a PortError. PortResult<> is a call with no value to give.
template <typename T = std::monostate>
class [[nodiscard]] PortResult {
 public:
  PortResult()
    requires std::is_same_v<T, std::monostate>
  = default;
  // Anything that converts to T (a derived port's pointer) but a bare
  // nullptr, which would be a port that opened as nothing.
  template <typename U>
    requires std::is_convertible_v<U &&, T> &&
             (!std::is_same_v<std::remove_cvref_t<U>, PortError>) &&
             (!std::is_same_v<std::remove_cvref_t<U>, PortResult>) &&
             (!std::is_null_pointer_v<std::remove_cvref_t<U>>)
  PortResult(U&& value) : outcome_(std::in_place_index<0>, std::forward<U>(value)) {}
  PortResult(PortError error) : outcome_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return outcome_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  const T& value() const& { return std::get<0>(outcome_); }
  T&& value() && { return std::get<0>(std::move(outcome_)); }
  T value_or(T otherwise) const { return ok() ? value() : std::move(otherwise); }

  // The failure; only when !ok().
  const PortError& error() const { return std::get<1>(outcome_); }
  PortFault fault() const { return error().fault; }
  // Empty when the call worked.
  const std::string& reason() const {
    static const std::string kNone;
    return ok() ? kNone : error().reason;
  }

 private:
  std::variant<T, PortError> outcome_;
};

}  // namespace tessaly::platform
