// One connection to the archive's database, SQLite or PostgreSQL, behind
// the few calls the archive makes. Statements are written once for both:
// parameters as $1, $2, ... (SQLite takes them too), and what differs
// (the schema's types, how a time is read back) comes from the dialect.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaly::web {

// A parameter: NULL, an integer, a text, or bytes kept as they are.
struct Bytes {
  std::string data;
};
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, Bytes>;
using SqlRow = std::vector<std::optional<std::string>>;  // each column as text, NULL as nothing

class SqlDatabase {
 public:
  virtual ~SqlDatabase() = default;
  // Runs one statement; its rows into `rows` when given. False with
  // Error() said when the database refused it.
  virtual bool Run(const std::string& sql, const std::vector<SqlValue>& parameters,
                   std::vector<SqlRow>* rows = nullptr) = 0;
  virtual const std::string& Error() const = 0;

  // The types the schema is written in: a key that numbers the rows, a
  // time, bytes, a 64-bit integer.
  struct Types {
    std::string serial_key;
    std::string time;
    std::string bytes;
    std::string integer;
  };
  virtual Types SchemaTypes() const = 0;
  // The SQL that reads the time column `column` as "2026-12-26T10:00:00Z".
  virtual std::string TimeText(const std::string& column) const = 0;
};

// The SQLite file at `path` (made when missing, in WAL mode); nothing with
// `error` said when it cannot be opened.
std::unique_ptr<SqlDatabase> OpenSqlite(const std::string& path, std::string& error);
// The PostgreSQL database of a libpq URI; nothing with `error` said.
std::unique_ptr<SqlDatabase> OpenPostgres(const std::string& uri, std::string& error);

}  // namespace tessaly::web
