// The journal of one machine: every command with what it came to, in an
// SQLite file (WAL mode, so `tessaly-dnc journal` reads while the service
// writes). A row is made when a command is received, filled in when it
// starts and when it ends; an id is journaled once, so a command delivered
// again is answered from its row instead of being run twice. It is the
// outbox too: a result is written before it is published and stays marked
// until the broker acknowledged it, so none is lost when the service stops.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/result.h"
#include "service/utc_time.h"

struct sqlite3;

namespace tessaly::service {

struct JournalEntry {
  std::string id;
  std::string op;
  std::string command;  // the payload as received
  UtcSeconds received = 0;
  std::optional<UtcSeconds> started;
  std::string user{};  // who sent it, when it said
  std::optional<CommandResult> result;  // once the command ended (it has an outcome)
  bool operator==(const JournalEntry&) const = default;
};

class Journal {
 public:
  // How long a write waits for another process that holds the file.
  static constexpr std::int64_t kPatienceMs = 5000;

  // Opens (or creates) the journal at `path`; nullptr when it cannot, and
  // `error` says why. A write that finds the file locked by another
  // process tries again for `patience_ms`, then fails.
  static std::unique_ptr<Journal> Open(const std::string& path, std::string& error,
                                       std::int64_t patience_ms = kPatienceMs);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  enum class Receipt { kNew, kSeen, kFailed };
  // Journals a command on receipt: kNew for a new id, kSeen (nothing
  // written) for an id journaled before, kFailed when the file refused.
  Receipt Receive(const std::string& id, const std::string& op, const std::string& command,
                  UtcSeconds received, const std::string& user = "");
  bool Start(const std::string& id, UtcSeconds started);
  // Its outcome, reason, messages, programs and end (and its start, when
  // the result has one) for the row of `result.id`, which goes into the
  // outbox.
  bool End(const CommandResult& result);
  // The broker has the result of `id`: out of the outbox.
  bool Acknowledged(const std::string& id);
  // Takes back the row of a command that has not ended, as if it had never
  // come (one refused for a passing reason, so that its id may come again).
  bool Forget(const std::string& id);

  // Nothing when there is no such row (or the file cannot be read).
  std::optional<JournalEntry> Find(const std::string& id);
  // In the order received, from the first command received at `since` or
  // later (a clock stepped back does not hide the rows after it).
  std::optional<std::vector<JournalEntry>> Since(UtcSeconds since);
  // Commands received that never ended (the service stopped on them).
  std::optional<std::vector<JournalEntry>> Unfinished();
  // Ended commands whose result the broker has not acknowledged yet.
  std::optional<std::vector<JournalEntry>> Outbox();
  // (Each list is nothing when the file cannot be read, and Error() says why.)

  // How long a write waits for another process that holds the file; 0:
  // it fails at once.
  std::int64_t Patience() const { return patience_ms_; }
  void SetPatience(std::int64_t patience_ms);

  // Why the last call failed.
  const std::string& Error() const { return error_; }

 private:
  explicit Journal(sqlite3* db) : db_(db) {}
  std::optional<std::vector<JournalEntry>> Entries(const std::string& where,
                                                   const std::optional<std::string>& parameter);
  bool ReadOutcomes(CommandResult& result);

  sqlite3* db_;
  std::int64_t patience_ms_ = kPatienceMs;
  std::string error_;
};

}  // namespace tessaly::service
