/*
 * Passes the daemon's state to systemd through sd_notify and writes its log lines. Log decides
 * once, when it is built, between the journal and standard error, and Note and Result both follow
 * that choice. Text is passed through host::Printable before it goes out as a status or a message.
 */
#include "systemd.h"

#include <systemd/sd-daemon.h>
#include <systemd/sd-journal.h>
#include <syslog.h>

#include <cstdlib>
#include <iostream>

#include "console_text.h"
#include "json_result.h"

namespace tessaly::daemon {

namespace {

// The programs of a result, comma-separated.
std::string Programs(const service::CommandResult& result) {
  // Two programs "A" and "B" give "A,B"; a result without programs gives an empty string, which
  // Result leaves out of its line.
  std::string names;
  for (const service::ProgramResult& program : result.programs) {
    names += (names.empty() ? "" : ",") + program.name;
  }
  return names;
}

}  // namespace

// The 0 keeps the notification socket in the environment; unsetting it would silence every later
// call.
void NotifyReady() { sd_notify(0, "READY=1"); }
void NotifyStopping() { sd_notify(0, "STOPPING=1"); }
void NotifyWatchdog() { sd_notify(0, "WATCHDOG=1"); }
void NotifyStatus(const std::string& status) {
  sd_notify(0, ("STATUS=" + host::Printable(status)).c_str());
}

std::optional<std::int64_t> WatchdogIntervalMs() {
  std::uint64_t usec = 0;
  // The 0 leaves the watchdog's variables in place, since this is asked more than once in a start.
  // Dividing by 2000 halves the time and turns microseconds into milliseconds: 30000000 gives
  // 15000.
  if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return std::nullopt;
  return static_cast<std::int64_t>(usec / 2000);
}

// systemd connects standard error to the journal and says so in
// JOURNAL_STREAM; run by hand, the lines stay on the terminal.
Log::Log(std::string machine)
    : machine_(std::move(machine)), journal_(std::getenv("JOURNAL_STREAM") != nullptr && sd_booted() > 0) {}

void Log::Note(const std::string& text) const {
  const std::string line = host::Printable(machine_ + ": " + text);
  if (journal_) {
    // The texts go in as arguments of fixed formats, so a '%' in them is printed as it is. The
    // null pointer ends the list of fields.
    sd_journal_send("MESSAGE=%s", line.c_str(), "PRIORITY=%d", LOG_INFO, "DNC_MACHINE=%s",
                    machine_.c_str(), nullptr);
    return;
  }
  std::cerr << "tessaly-dncd: " << line << std::endl;
}

void Log::Result(const service::CommandResult& result) const {
  const std::string programs = Programs(result);
  const std::string outcome(host::OutcomeName(result.outcome));
  // Builds "machine: id op programs: outcome: reason", without the programs or the reason when
  // they are empty.
  std::string line = machine_ + ": " + result.id + " " + result.op;
  if (!programs.empty()) line += " " + programs;
  line += ": " + outcome;
  if (!result.reason.empty()) line += ": " + result.reason;
  line = host::Printable(line);
  if (!journal_) {
    std::cerr << "tessaly-dncd: " << line << std::endl;
    return;
  }
  // Any outcome but a completed one is logged as a warning, so that a filter by priority finds it,
  // and only then does DNC_ERROR carry the reason.
  const bool completed = result.outcome == ExportOutcome::kCompleted;
  sd_journal_send("MESSAGE=%s", line.c_str(), "PRIORITY=%d", completed ? LOG_INFO : LOG_WARNING,
                  "DNC_MACHINE=%s", machine_.c_str(), "DNC_COMMAND=%s", result.id.c_str(),
                  "DNC_OP=%s", result.op.c_str(), "DNC_PROGRAM=%s", programs.c_str(),
                  "DNC_OUTCOME=%s", outcome.c_str(), "DNC_ERROR=%s",
                  completed ? "" : result.reason.c_str(), nullptr);
}

}  // namespace tessaly::daemon
