#include <libpq-fe.h>

#include "web/sql_database.h"

namespace tessaly::web {

namespace {

class PostgresDatabase final : public SqlDatabase {
 public:
  explicit PostgresDatabase(PGconn* connection) : connection_(connection) {}
  ~PostgresDatabase() override { PQfinish(connection_); }

  bool Run(const std::string& sql, const std::vector<SqlValue>& parameters,
           std::vector<SqlRow>* rows) override {
    // A server that restarted, or a network that dropped, gets one more try.
    if (PQstatus(connection_) != CONNECTION_OK) PQreset(connection_);
    std::vector<std::string> texts(parameters.size());
    std::vector<const char*> values(parameters.size(), nullptr);
    std::vector<int> lengths(parameters.size(), 0);
    std::vector<int> formats(parameters.size(), 0);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      if (std::holds_alternative<std::nullptr_t>(parameters[i])) continue;
      if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
        texts[i] = std::to_string(*number);
      } else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
        texts[i] = *text;
      } else {
        texts[i] = std::get<Bytes>(parameters[i]).data;
        formats[i] = 1;
      }
      values[i] = texts[i].data();
      lengths[i] = static_cast<int>(texts[i].size());
    }
    PGresult* result = PQexecParams(connection_, sql.c_str(), static_cast<int>(parameters.size()), nullptr,
                                    values.data(), lengths.data(), formats.data(), 1);
    const ExecStatusType status = PQresultStatus(result);
    const bool ran = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ran) {
      error_ = PQerrorMessage(connection_);
      while (!error_.empty() && error_.back() == '\n') error_.pop_back();
    } else if (rows != nullptr) {
      Take(result, *rows);
    }
    PQclear(result);
    return ran;
  }

  const std::string& Error() const override { return error_; }
  Types SchemaTypes() const override { return {"BIGSERIAL PRIMARY KEY", "TIMESTAMPTZ", "BYTEA", "BIGINT"}; }
  std::string TimeText(const std::string& column) const override {
    return "to_char(" + column + " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')";
  }

 private:
  // Results come in binary, so that bytes come back as they went in; every
  // column the archive reads is text, bytes or a time read as text, but
  // integers (counts, sizes) come as 8-byte big-endian numbers.
  static void Take(PGresult* result, std::vector<SqlRow>& rows) {
    for (int row = 0; row < PQntuples(result); ++row) {
      SqlRow& taken = rows.emplace_back();
      for (int column = 0; column < PQnfields(result); ++column) {
        if (PQgetisnull(result, row, column)) {
          taken.emplace_back();
          continue;
        }
        const char* data = PQgetvalue(result, row, column);
        const auto size = static_cast<std::size_t>(PQgetlength(result, row, column));
        taken.emplace_back(IsInteger(PQftype(result, column)) ? FromBigEndian(data, size) : std::string(data, size));
      }
    }
  }

  // int8, int4 and int2's type numbers in PostgreSQL's catalogue.
  static bool IsInteger(Oid type) { return type == 20 || type == 23 || type == 21; }

  static std::string FromBigEndian(const char* data, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(data[i]);
    // Sign-extend the narrower types.
    const unsigned shift = static_cast<unsigned>(64 - 8 * size);
    const auto number = static_cast<std::int64_t>(value << shift) >> shift;
    return std::to_string(number);
  }

  PGconn* connection_;
  std::string error_;
};

}  // namespace

std::unique_ptr<SqlDatabase> OpenPostgres(const std::string& uri, std::string& error) {
  PGconn* connection = PQconnectdb(uri.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    error = PQerrorMessage(connection);
    while (!error.empty() && error.back() == '\n') error.pop_back();
    PQfinish(connection);
    return nullptr;
  }
  // Notices ("relation already exists, skipping") are no news for a log.
  PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
  return std::make_unique<PostgresDatabase>(connection);
}

}  // namespace tessaly::web
