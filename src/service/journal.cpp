/*
 * Keeps commands and their results in three SQLite tables: one row per command, with its messages
 * and programs in rows that point to it by id. Receive makes the row, Start fills in the start,
 * End writes the whole outcome in one transaction and marks it for the outbox, and Acknowledged
 * clears that mark. The reading calls all go through Entries, which differs only in its WHERE
 * clause and then loads the messages and programs of ended commands. Each SQL text with values
 * runs through a Statement, whose failures end up in the journal's error text.
 */
#include "service/journal.h"

#include <sqlite3.h>

#include <array>
#include <utility>

#include "host/json_result.h"

namespace tessaly::service {

namespace {

// Times are kept as their ISO 8601 text: readable with any SQLite tool, and
// ordered as the times are.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS commands(
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  op TEXT NOT NULL,
  command TEXT NOT NULL,
  received TEXT NOT NULL,
  started TEXT,
  ended TEXT,
  outcome TEXT,
  reason TEXT NOT NULL DEFAULT '',
  outbox INTEGER NOT NULL DEFAULT 0,
  user TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS commands_received ON commands(received);
CREATE TABLE IF NOT EXISTS messages(
  command_id TEXT NOT NULL REFERENCES commands(id),
  position INTEGER NOT NULL,
  code INTEGER NOT NULL,
  text TEXT NOT NULL,
  PRIMARY KEY(command_id, position));
CREATE TABLE IF NOT EXISTS programs(
  command_id TEXT NOT NULL REFERENCES commands(id),
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  outcome TEXT NOT NULL,
  path TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  PRIMARY KEY(command_id, position));
)sql";

// Columns a journal made by an older service lacks: results that waited in
// it for the broker (its rows count as delivered), and who sent each
// command (nobody said).
constexpr std::array<std::pair<const char*, const char*>, 2> kLaterColumns = {{
    {"outbox", "ALTER TABLE commands ADD COLUMN outbox INTEGER NOT NULL DEFAULT 0"},
    {"user", "ALTER TABLE commands ADD COLUMN user TEXT NOT NULL DEFAULT ''"},
}};

// One prepared statement, finalized when it goes.
class Statement {
 public:
  // A text that does not compile leaves the statement null; NextRow and Run then report a failure,
  // so callers need no check of their own here.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Each Bind fills the next "?" from the left, so calls must be chained in the order of the SQL
  // text.
  Statement& Bind(const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, which lets callers bind temporaries such as
    // IsoUtc's string.
    sqlite3_bind_text(statement_, ++bound_, text.c_str(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(std::int64_t number) {
    sqlite3_bind_int64(statement_, ++bound_, number);
    return *this;
  }
  Statement& Bind(const std::optional<UtcSeconds>& time) {
    if (time) return Bind(IsoUtc(*time));
    // A missing time still takes its place, so the values after it do not shift.
    sqlite3_bind_null(statement_, ++bound_);
    return *this;
  }

  // True while there is a row to read; Failed() tells an end from an error.
  bool NextRow() {
    const int stepped = statement_ == nullptr ? SQLITE_ERROR : sqlite3_step(statement_);
    // Once set, failed_ stays set, so it may be asked after the loop over the rows.
    failed_ = failed_ || (stepped != SQLITE_ROW && stepped != SQLITE_DONE);
    return stepped == SQLITE_ROW;
  }
  // True when the statement ran to its end.
  bool Run() {
    const bool ran = statement_ != nullptr && sqlite3_step(statement_) == SQLITE_DONE;
    failed_ = failed_ || !ran;
    return ran;
  }
  bool Failed() const { return failed_; }
  // The count belongs to the connection, not to this statement: it is that of the last INSERT,
  // UPDATE or DELETE to complete.
  int Changes() const { return sqlite3_changes(db_); }

  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    // NULL reads as "". The length comes from SQLite, so text with a zero byte inside is not cut
    // short.
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text),
                                         static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  std::int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::optional<UtcSeconds> Time(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return ParseIsoUtc(Text(column));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  int bound_ = 0;
  bool failed_ = false;
};

bool Execute(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// What the journal holds is read as written; a name it never writes counts
// as failed, never as completed.
ExportOutcome StoredOutcome(const std::string& name) {
  return host::ExportOutcomeNamed(name).value_or(ExportOutcome::kFailed);
}

ProgramOutcome StoredProgramOutcome(const std::string& name) {
  return host::ProgramOutcomeNamed(name).value_or(ProgramOutcome::kFailed);
}

// Runs after kSchema, whose CREATE TABLE IF NOT EXISTS leaves an existing table as it is. A column
// is added only if the table's own description lacks it, so opening the journal again changes
// nothing.
bool AddLaterColumns(sqlite3* db) {
  for (const auto& [column, add] : kLaterColumns) {
    Statement count(db, "SELECT COUNT(*) FROM pragma_table_info('commands') WHERE name = ?");
    if (!count.Bind(std::string(column)).NextRow()) return false;
    if (count.Integer(0) == 0 && !Execute(db, add)) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Journal> Journal::Open(const std::string& path, std::string& error,
                                       std::int64_t patience_ms) {
  sqlite3* db = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite usually gives a handle even when opening fails, and it must be closed; the journal owns
  // it from here, so each return below closes it. The error text is copied before that.
  std::unique_ptr<Journal> journal(new Journal(db));
  if (opened != SQLITE_OK) {
    error = path + ": " + sqlite3_errmsg(db);
    return nullptr;
  }
  // Set before the first statements, since these may already meet a lock held by another process.
  journal->SetPatience(patience_ms);
  // The journal is an audit record: every commit reaches the disk.
  if (!Execute(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;") || !Execute(db, kSchema) ||
      !AddLaterColumns(db)) {
    error = path + ": " + sqlite3_errmsg(db);
    return nullptr;
  }
  return journal;
}

Journal::~Journal() { sqlite3_close(db_); }

void Journal::SetPatience(std::int64_t patience_ms) {
  patience_ms_ = patience_ms;
  sqlite3_busy_timeout(db_, static_cast<int>(patience_ms));
}

Journal::Receipt Journal::Receive(const std::string& id, const std::string& op,
                                  const std::string& command, UtcSeconds received,
                                  const std::string& user) {
  Statement insert(db_,
                   "INSERT INTO commands(id, op, command, received, user) VALUES(?, ?, ?, ?, ?) "
                   "ON CONFLICT(id) DO NOTHING");
  insert.Bind(id).Bind(op).Bind(command).Bind(IsoUtc(received)).Bind(user);
  // The UNIQUE id settles in one statement whether the command is new, with no gap between looking
  // and inserting.
  if (!insert.Run()) {
    error_ = sqlite3_errmsg(db_);
    return Receipt::kFailed;
  }
  // An id already there makes the insert succeed without changing a row.
  return insert.Changes() == 1 ? Receipt::kNew : Receipt::kSeen;
}

bool Journal::Start(const std::string& id, UtcSeconds started) {
  Statement update(db_, "UPDATE commands SET started = ? WHERE id = ?");
  update.Bind(IsoUtc(started)).Bind(id);
  // An UPDATE that matches no row is no error to SQLite, so the row count has to show that the
  // command exists.
  if (update.Run() && update.Changes() == 1) return true;
  error_ = update.Changes() == 0 ? "no command " + id + " in the journal" : sqlite3_errmsg(db_);
  return false;
}

// Writes the row, its messages and its programs together or not at all: a reader never sees an
// outcome with half its lists, and after a failure the command still counts as it did before.
bool Journal::End(const CommandResult& result) {
  // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not
  // halfway through.
  if (!Execute(db_, "BEGIN IMMEDIATE")) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  // COALESCE keeps the time Start wrote when the result has no start of its own.
  Statement update(db_,
                   "UPDATE commands SET started = COALESCE(?, started), ended = ?, outcome = ?, "
                   "reason = ?, outbox = 1 WHERE id = ?");
  update.Bind(result.started).Bind(result.ended).Bind(std::string(host::OutcomeName(result.outcome)))
      .Bind(result.reason).Bind(result.id);
  bool written = update.Run() && update.Changes() == 1;
  // Rows from an earlier End of the same id go first; their positions would otherwise clash with
  // the new ones in the primary key.
  for (const char* clear : {"DELETE FROM messages WHERE command_id = ?",
                            "DELETE FROM programs WHERE command_id = ?"}) {
    Statement remove(db_, clear);
    written = written && remove.Bind(result.id).Run();
  }
  for (std::size_t i = 0; written && i < result.messages.size(); ++i) {
    // The index is stored as the position, which is what gives the list its order when it is read
    // back. The values follow the column order of kSchema.
    Statement insert(db_, "INSERT INTO messages VALUES(?, ?, ?, ?)");
    insert.Bind(result.id).Bind(static_cast<std::int64_t>(i))
        .Bind(static_cast<std::int64_t>(result.messages[i].code)).Bind(result.messages[i].text);
    written = insert.Run();
  }
  for (std::size_t i = 0; written && i < result.programs.size(); ++i) {
    const ProgramResult& program = result.programs[i];
    Statement insert(db_, "INSERT INTO programs VALUES(?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(result.id).Bind(static_cast<std::int64_t>(i)).Bind(program.name)
        .Bind(std::string(host::OutcomeName(program.outcome))).Bind(program.path).Bind(program.bytes)
        .Bind(program.sha256);
    written = insert.Run();
  }
  if (!written) {
    error_ = update.Changes() == 0 ? "no command " + result.id + " in the journal"
                                   : sqlite3_errmsg(db_);
    Execute(db_, "ROLLBACK");
    return false;
  }
  if (Execute(db_, "COMMIT")) return true;
  error_ = sqlite3_errmsg(db_);
  // A COMMIT that finds the file busy leaves the transaction open, and the next BEGIN would then
  // fail. The error text is taken first, as the rollback would replace it.
  Execute(db_, "ROLLBACK");
  return false;
}

bool Journal::Acknowledged(const std::string& id) {
  Statement update(db_, "UPDATE commands SET outbox = 0 WHERE id = ?");
  // Succeeds for an id without a row too: only a failed write counts.
  if (update.Bind(id).Run()) return true;
  error_ = sqlite3_errmsg(db_);
  return false;
}

bool Journal::Forget(const std::string& id) {
  // The outcome test protects ended commands: for one of those nothing is deleted and the call
  // still returns true. No messages or programs can be left behind, since End writes them together
  // with the outcome.
  Statement remove(db_, "DELETE FROM commands WHERE id = ? AND outcome IS NULL");
  if (remove.Bind(id).Run()) return true;
  error_ = sqlite3_errmsg(db_);
  return false;
}

std::optional<JournalEntry> Journal::Find(const std::string& id) {
  std::optional<std::vector<JournalEntry>> found = Entries("WHERE id = ?", id);
  if (!found || found->empty()) return std::nullopt;
  return std::move(found->front());
}

std::optional<std::vector<JournalEntry>> Journal::Since(UtcSeconds since) {
  // Compares seq, not times. If rows 1, 2 and 3 came at 10:00, 10:05 and, after the clock went
  // back, 09:58, asking from 10:00 finds the smallest seq 1 and returns all three. When no row is
  // late enough, MIN is NULL and the list is empty.
  return Entries("WHERE seq >= (SELECT MIN(seq) FROM commands WHERE received >= ?)", IsoUtc(since));
}

std::optional<std::vector<JournalEntry>> Journal::Unfinished() {
  return Entries("WHERE outcome IS NULL", {});
}

std::optional<std::vector<JournalEntry>> Journal::Outbox() {
  return Entries("WHERE outcome IS NOT NULL AND outbox = 1", {});
}

// The where text becomes part of the SQL, so it must be fixed text from this class; a value from
// outside goes in as the parameter.
std::optional<std::vector<JournalEntry>> Journal::Entries(
    const std::string& where, const std::optional<std::string>& parameter) {
  const std::string sql =
      "SELECT id, op, command, received, started, ended, outcome, reason, user FROM commands " +
      where +
      " ORDER BY seq";
  Statement select(db_, sql.c_str());
  if (parameter) select.Bind(*parameter);
  std::vector<JournalEntry> entries;
  while (select.NextRow()) {
    JournalEntry entry;
    // The numbers are positions in the SELECT list above and must change with it; user comes last,
    // as 8.
    entry.id = select.Text(0);
    entry.op = select.Text(1);
    entry.command = select.Text(2);
    entry.received = select.Time(3).value_or(0);
    entry.started = select.Time(4);
    entry.user = select.Text(8);
    // A command has ended once it has an outcome; one refused or cancelled
    // before it ran has no time of its own.
    if (!select.Text(6).empty()) {
      CommandResult result;
      result.id = entry.id;
      result.op = entry.op;
      result.started = entry.started;
      result.ended = select.Time(5);
      result.outcome = StoredOutcome(select.Text(6));
      result.reason = select.Text(7);
      result.user = entry.user;
      entry.result = std::move(result);
    }
    entries.push_back(std::move(entry));
  }
  // An error partway drops the whole list, so a caller never takes a part for the whole.
  bool read = !select.Failed();
  for (JournalEntry& entry : entries) {
    if (read && entry.result) read = ReadOutcomes(*entry.result);
  }
  if (read) return entries;
  error_ = sqlite3_errmsg(db_);
  return std::nullopt;
}

bool Journal::ReadOutcomes(CommandResult& result) {
  Statement messages(db_, "SELECT code, text FROM messages WHERE command_id = ? ORDER BY position");
  messages.Bind(result.id);
  while (messages.NextRow()) {
    result.messages.push_back({static_cast<int>(messages.Integer(0)), messages.Text(1)});
  }
  Statement programs(db_,
                     "SELECT name, outcome, path, bytes, sha256 FROM programs WHERE command_id = ? "
                     "ORDER BY position");
  programs.Bind(result.id);
  while (programs.NextRow()) {
    // The order is that of ProgramResult's first five members. A further field to be kept needs a
    // column in the schema, in End and here.
    result.programs.push_back({programs.Text(0), StoredProgramOutcome(programs.Text(1)), programs.Text(2),
                               programs.Integer(3), programs.Text(4)});
  }
  return !messages.Failed() && !programs.Failed();
}

}  // namespace tessaly::service
