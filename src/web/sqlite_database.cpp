/*
 * Runs the archive's SQL on one SQLite connection. Each Run prepares a statement, binds its
 * parameters, steps it to the end and finalizes it, so that none outlives its call. A failure
 * leaves SQLite's message in error_, which a later success does not clear.
 */
#include <sqlite3.h>

#include "web/sql_database.h"

namespace tessaly::web {

namespace {

class SqliteDatabase final : public SqlDatabase {
 public:
  explicit SqliteDatabase(sqlite3* db) : db_(db) {}
  ~SqliteDatabase() override { sqlite3_close(db_); }

  bool Run(const std::string& sql, const std::vector<SqlValue>& parameters,
           std::vector<SqlRow>* rows) override {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
      return Failed(statement);
    }
    // SQLite takes $1 as a name and numbers names from 1 by first appearance, so a statement must
    // mention $1 before $2 for the values to meet their places.
    for (std::size_t i = 0; i < parameters.size(); ++i) Bind(statement, static_cast<int>(i) + 1, parameters[i]);
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
      // Rows read before a later step fails stay in `rows`; they count only when Run returns true.
      if (rows != nullptr) rows->push_back(RowOf(statement));
    }
    if (stepped != SQLITE_DONE) return Failed(statement);
    sqlite3_finalize(statement);
    return true;
  }

  const std::string& Error() const override { return error_; }
  // Times as ISO 8601 text: ordered as the times are, readable with sqlite3.
  Types SchemaTypes() const override { return {"INTEGER PRIMARY KEY", "TEXT", "BLOB", "INTEGER"}; }
  std::string TimeText(const std::string& column) const override { return column; }

 private:
  bool Failed(sqlite3_stmt* statement) {
    // Copied before finalizing, as a further call on the connection may replace the message. After
    // a failed prepare the statement is null, which finalize accepts.
    error_ = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return false;
  }

  static void Bind(sqlite3_stmt* statement, int index, const SqlValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      sqlite3_bind_int64(statement, index, *number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else if (const auto* bytes = std::get_if<Bytes>(&value)) {
      sqlite3_bind_blob(statement, index, bytes->data.data(), static_cast<int>(bytes->data.size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(statement, index);
    }
  }

  static SqlRow RowOf(sqlite3_stmt* statement) {
    SqlRow row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      // Asked before the value is fetched, since fetching may convert it.
      if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        row.emplace_back();
        continue;
      }
      // An integer 42 comes out as the text "42". A zero-length blob gives a null pointer and 0
      // bytes, and so becomes an empty string, distinct from NULL.
      const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
      row.emplace_back(std::string(data == nullptr ? "" : data,
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    }
    return row;
  }

  sqlite3* db_;
  std::string error_;
};

}  // namespace

std::unique_ptr<SqlDatabase> OpenSqlite(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // A failed open still gives a handle, which holds the message and has to be closed.
    error = path + ": " + sqlite3_errmsg(db);
    sqlite3_close(db);
    return nullptr;
  }
  // From here the object owns the connection, so the early return below closes it too.
  std::unique_ptr<SqlDatabase> database = std::make_unique<SqliteDatabase>(db);
  // Another process (sqlite3, a report) may read while the console writes.
  sqlite3_busy_timeout(db, 5000);
  if (!database->Run("PRAGMA journal_mode=WAL", {}) || !database->Run("PRAGMA foreign_keys=ON", {})) {
    error = path + ": " + database->Error();
    return nullptr;
  }
  return database;
}

}  // namespace tessaly::web
