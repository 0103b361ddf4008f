// The journal of one machine: every command with what it came to, in an
// SQLite file (WAL mode, so `tessaly-dnc journal` reads while the service
// writes). A row is made when a command is received, filled in when it
// starts and when it ends; an id is journaled once, so a command delivered
// again is answered from its row instead of being run twice.
#pragma once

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
  std::optional<CommandResult> result;  // once the command ended
  bool operator==(const JournalEntry&) const = default;
};

class Journal {
 public:
  // Opens (or creates) the journal at `path`; nullptr when it cannot, and
  // `error` says why.
  static std::unique_ptr<Journal> Open(const std::string& path, std::string& error);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  enum class Receipt { kNew, kSeen, kFailed };
  // Journals a command on receipt: kNew for a new id, kSeen (nothing
  // written) for an id journaled before, kFailed when the file refused.
  Receipt Receive(const std::string& id, const std::string& op, const std::string& command,
                  UtcSeconds received);
  bool Start(const std::string& id, UtcSeconds started);
  // Its outcome, reason, messages, programs and end (and its start, when
  // the result has one) for the row of `result.id`.
  bool End(const CommandResult& result);

  std::optional<JournalEntry> Find(const std::string& id);
  // Every command received at `since` or later, oldest first.
  std::vector<JournalEntry> Since(UtcSeconds since);
  // Commands received that never ended (the service stopped on them).
  std::vector<JournalEntry> Unfinished();

  // Why the last call failed.
  const std::string& Error() const { return error_; }

 private:
  explicit Journal(sqlite3* db) : db_(db) {}
  std::vector<JournalEntry> Entries(const std::string& where,
                                    const std::optional<std::string>& parameter);
  void ReadOutcomes(CommandResult& result);

  sqlite3* db_;
  std::string error_;
};

}  // namespace tessaly::service
