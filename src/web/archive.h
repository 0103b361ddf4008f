// The central archive of every result of every machine, on SQLite (the
// default) or PostgreSQL: one row per result, stored once however often it
// is delivered (machine and id), one row per program, indexed by machine
// and time, and each program text that came in a result or went out in a
// command stored once by its SHA-256. One connection, used under a lock by
// the broker's thread (writing) and the HTTP threads (reading).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "service/utc_time.h"
#include "web/fleet.h"
#include "web/sql_database.h"

namespace tessaly::web {

struct HistoryFilter {
  std::string machine{};  // each empty: any
  std::string op{};
  std::string outcome{};
  std::string program{};  // one of the result's programs is named so
  std::string user{};
  std::optional<service::UtcSeconds> since{};  // the result's time at or after
  std::optional<service::UtcSeconds> until{};  // before
  std::int64_t limit = 100;
  std::int64_t offset = 0;
};

struct HistoryPage {
  Json results;  // newest first: {"machine", ...the result without texts, "archived" on each program}
  std::int64_t total = 0;
};

class Archive {
 public:
  // The archive on `database`, its schema made when missing; nothing with
  // `error` said when it cannot be.
  static std::unique_ptr<Archive> Open(std::unique_ptr<SqlDatabase> database, std::string& error);

  // A result of `machine` as it came; false when the database refused it
  // (Error()). One already stored is left as it is. `received` stands in
  // for a result's missing end.
  bool Store(const std::string& machine, const Json& result, service::UtcSeconds received);
  // A program's text, under the SHA-256 of its bytes.
  bool StoreText(const std::string& bytes);

  std::optional<HistoryPage> History(const HistoryFilter& filter);
  // The bytes stored under a SHA-256.
  std::optional<std::string> ProgramText(const std::string& sha256);
  // The latest result stored under `id`; null when none.
  std::optional<Json> Result(const std::string& id);

  std::string Error();

 private:
  explicit Archive(std::unique_ptr<SqlDatabase> database) : database_(std::move(database)) {}
  bool StoreLocked(const std::string& machine, const Json& result, service::UtcSeconds received);
  bool StoreTextLocked(const std::string& bytes);
  std::optional<Json> Results(const std::string& where, const std::vector<SqlValue>& parameters,
                              const std::string& tail);

  std::mutex mutex_;
  std::unique_ptr<SqlDatabase> database_;
};

// The bytes of a program whose text came as a JSON string, where a byte
// that was not UTF-8 stood for the character of its number: those whose
// SHA-256 is `sha256`; nothing when neither reading gives it.
std::optional<std::string> ProgramBytes(const std::string& text, const std::string& sha256);

}  // namespace tessaly::web
