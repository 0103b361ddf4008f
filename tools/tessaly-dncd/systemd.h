// What the daemon tells systemd (readiness, the watchdog, its status, its
// stop) and how it logs: to the journal with structured fields when systemd
// runs it, as plain lines on standard error otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "service/result.h"

namespace tessaly::daemon {

void NotifyReady();
void NotifyStopping();
void NotifyWatchdog();
// What `systemctl status` shows beside the unit's state: the line's state
// and the broker's.
void NotifyStatus(const std::string& status);
// How often the watchdog wants to hear from the daemon: half of
// WATCHDOG_USEC; nothing when no watchdog is set.
std::optional<std::int64_t> WatchdogIntervalMs();

class Log {
 public:
  explicit Log(std::string machine);
  // One line about the service itself (started, the line down, ...).
  void Note(const std::string& text) const;
  // A command's result: DNC_MACHINE, DNC_COMMAND, DNC_OP, DNC_PROGRAM,
  // DNC_OUTCOME and DNC_ERROR beside the message.
  void Result(const service::CommandResult& result) const;

 private:
  std::string machine_;
  bool journal_;
};

}  // namespace tessaly::daemon
