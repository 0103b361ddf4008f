// The machine's line, held open for the service's life: opened at the
// start, and after an export that failed (the line may have hung up) closed
// and opened again. A line that drops between commands (a device server
// that closed the connection, a pseudo-terminal or device that hung up) is
// closed when the service's wait saw it go, and opened again after the
// back-off. While it does not open the line is down, with the reason the
// library gives, and another open is tried after 1 s, doubling to 60 s.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "service/backoff.h"

namespace tessaly::service {

class LineKeeper {
 public:
  // Opens the line: nothing when it opened, else why not.
  using Open = std::function<std::optional<std::string>()>;
  using Close = std::function<void()>;
  // Whether the open line is still there: nothing while it is, else why it
  // has gone.
  using Check = std::function<std::optional<std::string>()>;
  using Clock = std::function<std::int64_t()>;  // monotonic milliseconds

  LineKeeper(Open open, Close close, Check check, Clock now_ms);

  // The first open.
  void Start() { Attempt(); }
  // An export failed: the line is closed and opened again at once.
  void Failed();
  // Tries again when the wait is over.
  void Serve();
  // The wait saw the line's descriptor wake: a line that has gone is closed
  // and down with the reason, and opened again after the back-off.
  void CheckLine();

  bool Up() const { return up_; }
  // Why the line is down; "" while it is up.
  const std::string& Reason() const { return reason_; }
  // When Serve has something to do; the largest value while the line is up.
  std::int64_t NextDeadlineMs() const;

 private:
  void Attempt();
  // Down with `reason`, to be opened again when the back-off's wait is over.
  void Down(std::string reason);

  Open open_;
  Close close_;
  Check check_;
  Clock now_ms_;
  Backoff backoff_;
  bool up_ = false;
  std::string reason_ = "not opened yet";
  std::int64_t retry_at_ = 0;
};

}  // namespace tessaly::service
