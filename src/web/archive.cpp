/*
 * Splits each incoming result into rows of several SQL tables and builds the same JSON shape back
 * from them with one joined query. Open makes the tables before an Archive exists, so the other
 * methods can count on them. Store writes a result with its programs, version details and texts in
 * one transaction; History and Result both read through Results, which folds the joined rows into
 * one object per result. The public methods take the mutex once and the private helpers expect it
 * held: it is not recursive, so a helper that locked it again would hang.
 */
#include "web/archive.h"

#include <algorithm>

#include "host/sha256.h"

namespace tessaly::web {

namespace {

// The largest page History gives, whatever limit the filter asks for.
constexpr std::int64_t kMostRows = 1'000'000;

// Keeps integers and strings as they are. A missing key, a null or a value of another type, such
// as a fraction or an array, becomes SQL NULL.
SqlValue OrNull(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (found->is_string()) return found->get<std::string>();
  return nullptr;
}

// The UTF-8 text of code points below 256, as bytes; nothing when one is
// higher.
std::optional<std::string> AsLatin1(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0 && c <= 0xC3 && i + 1 < text.size()) {
      // Joins the low five bits of the lead byte with the low six of the next: C3 A9 gives 3 << 6
      // = C0, and with 29 added E9, the one byte of that character.
      bytes += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      // Reached by lead bytes from C4 up, which stand for code points from 256 on, by a
      // continuation byte with no lead, and by a pair cut off at the end.
      return std::nullopt;
    }
  }
  return bytes;
}

// Text that is not JSON gives a discarded value and not an exception, so callers test for the
// array or object they expect before using it.
Json Parsed(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return Json::parse(*text, nullptr, false);
}

std::optional<std::string> Column(const SqlRow& row, std::size_t column) { return row.at(column); }

// The archive's tables in the database's own types.
std::vector<std::string> Schema(const SqlDatabase::Types& types) {
  // Run at each opening, hence IF NOT EXISTS throughout. The table results comes before programs,
  // which refers to it. UNIQUE(machine, id) is what the ON CONFLICT of StoreLocked needs to
  // recognise a repeated delivery.
  return {
      "CREATE TABLE IF NOT EXISTS results(seq " + types.serial_key +
          ", machine TEXT NOT NULL, id TEXT NOT NULL, op TEXT NOT NULL, outcome TEXT NOT NULL, "
          "reason TEXT NOT NULL, username TEXT NOT NULL, started " + types.time + ", ended " + types.time +
          ", at " + types.time + " NOT NULL, messages TEXT NOT NULL, UNIQUE(machine, id))",
      "CREATE INDEX IF NOT EXISTS results_machine_at ON results(machine, at)",
      "CREATE INDEX IF NOT EXISTS results_at ON results(at)",
      "CREATE INDEX IF NOT EXISTS results_id ON results(id)",
      "CREATE TABLE IF NOT EXISTS programs(result_seq " + types.integer +
          " NOT NULL REFERENCES results(seq), position INTEGER NOT NULL, name TEXT NOT NULL, "
          "outcome TEXT NOT NULL, path TEXT, bytes " + types.integer + ", sha256 TEXT, "
          "PRIMARY KEY(result_seq, position))",
      "CREATE INDEX IF NOT EXISTS programs_name ON programs(name)",
      // The program library's part of a program's entry, kept beside it so
      // that an archive made before it needs no change.
      "CREATE TABLE IF NOT EXISTS program_versions(result_seq " + types.integer +
          " NOT NULL, position INTEGER NOT NULL, commit_id TEXT, revision TEXT, compare TEXT, "
          "PRIMARY KEY(result_seq, position))",
      "CREATE TABLE IF NOT EXISTS texts(sha256 TEXT PRIMARY KEY, text " + types.bytes + " NOT NULL)",
  };
}

}  // namespace

// The hash decides which reading is right. A file byte E9 arrives as the two bytes C3 A9, whose
// hash does not fit; turned back into E9 it does. Plain ASCII already fits at the first try.
std::optional<std::string> ProgramBytes(const std::string& text, const std::string& sha256) {
  if (host::Sha256Hex(text) == sha256) return text;
  const std::optional<std::string> latin1 = AsLatin1(text);
  if (latin1 && host::Sha256Hex(*latin1) == sha256) return latin1;
  return std::nullopt;
}

std::unique_ptr<Archive> Archive::Open(std::unique_ptr<SqlDatabase> database, std::string& error) {
  for (const std::string& statement : Schema(database->SchemaTypes())) {
    // A failure leaves the tables made so far, which the next opening simply finds in place.
    if (!database->Run(statement, {})) {
      error = database->Error();
      return nullptr;
    }
  }
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<Archive>(new Archive(std::move(database)));
}

std::string Archive::Error() {
  const std::lock_guard lock(mutex_);
  return database_->Error();
}

bool Archive::StoreText(const std::string& bytes) {
  const std::lock_guard lock(mutex_);
  return StoreTextLocked(bytes);
}

// Needs mutex_ held. The key is the hash of the content, so a text that is already there needs no
// update and counts as success.
bool Archive::StoreTextLocked(const std::string& bytes) {
  return database_->Run("INSERT INTO texts(sha256, text) VALUES($1, $2) ON CONFLICT(sha256) DO NOTHING",
                        {host::Sha256Hex(bytes), Bytes{bytes}});
}

// All or nothing matters here: a result row left without its programs would make the next delivery
// look like a duplicate, and the programs would never be added. A failed COMMIT is rolled back
// too.
bool Archive::Store(const std::string& machine, const Json& result, service::UtcSeconds received) {
  const std::lock_guard lock(mutex_);
  if (!database_->Run("BEGIN", {})) return false;
  if (StoreLocked(machine, result, received) && database_->Run("COMMIT", {})) return true;
  database_->Run("ROLLBACK", {});
  return false;
}

bool Archive::StoreLocked(const std::string& machine, const Json& result, service::UtcSeconds received) {
  // The column at is what History sorts and filters by and may not be NULL, so the time of receipt
  // takes the place of an end that is not a string.
  const SqlValue ended = OrNull(result, "ended");
  const std::string at = std::holds_alternative<std::string>(ended) ? std::get<std::string>(ended)
                                                                    : service::IsoUtc(received);
  const auto messages = result.find("messages");
  std::vector<SqlRow> inserted;
  if (!database_->Run("INSERT INTO results(machine, id, op, outcome, reason, username, started, ended, at, "
                      "messages) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                      "ON CONFLICT(machine, id) DO NOTHING RETURNING seq",
                      {machine, TextOf(result, "id"), TextOf(result, "op"), TextOf(result, "outcome"),
                       TextOf(result, "reason"), TextOf(result, "user"), OrNull(result, "started"), ended, at,
                       messages != result.end() && messages->is_array()
                           ? Dumped(*messages)
                           : std::string("[]")},
                      &inserted)) {
    return false;
  }
  // RETURNING gives a row only for a real insert; on a conflict the list stays empty, and the
  // programs must not be inserted again.
  if (inserted.empty()) return true;  // delivered before
  const std::int64_t seq = std::stoll(inserted[0][0].value_or("0"));
  const auto programs = result.find("programs");
  if (programs == result.end() || !programs->is_array()) return true;
  std::int64_t position = 0;
  for (const Json& program : *programs) {
    // Skipped entries take no position: an object, a number and an object are stored as positions
    // 0 and 1.
    if (!program.is_object()) continue;
    if (!database_->Run("INSERT INTO programs(result_seq, position, name, outcome, path, bytes, sha256) "
                        "VALUES($1, $2, $3, $4, $5, $6, $7)",
                        {seq, position++, TextOf(program, "name"), TextOf(program, "outcome"),
                         OrNull(program, "path"), OrNull(program, "bytes"), OrNull(program, "sha256")})) {
      return false;
    }
    // The insert above has already advanced position, so this program's own is one less; both rows
    // must carry the same one for the join in Results.
    if (!StoreVersionLocked(seq, position - 1, program)) return false;
    const std::string text = TextOf(program, "text");
    const std::optional<std::string> bytes =
        program.contains("text") ? ProgramBytes(text, TextOf(program, "sha256")) : std::nullopt;
    // A text that does not fit its hash is left out without failing the result; the program's row
    // stays. The test for the key keeps a missing text from being taken for an empty one.
    if (bytes && !StoreTextLocked(*bytes)) return false;
  }
  return true;
}

bool Archive::StoreVersionLocked(std::int64_t seq, std::int64_t position, const Json& program) {
  const auto compare = program.find("compare");
  const bool has_compare = compare != program.end() && compare->is_object();
  // Without any of the three no row is made, and the LEFT JOIN in Results yields NULLs instead.
  if (!program.contains("commit") && !program.contains("revision") && !has_compare) return true;
  return database_->Run("INSERT INTO program_versions(result_seq, position, commit_id, revision, compare) "
                        "VALUES($1, $2, $3, $4, $5)",
                        {seq, position, OrNull(program, "commit"), OrNull(program, "revision"),
                         has_compare ? SqlValue(compare->dump()) : SqlValue(nullptr)});
}

// The results of the rows `where` picks (with `tail`: order, limit),
// programs and all, in that order.
std::optional<Json> Archive::Results(const std::string& where, const std::vector<SqlValue>& parameters,
                                     const std::string& tail) {
  const SqlDatabase& db = *database_;
  // The limit sits in the inner query so that it counts results, not joined rows: 100 results of
  // three programs each come back as 300 rows. The outer ORDER BY is needed because a join
  // promises no order. The texts in where and tail go into the SQL as they are, so values from
  // outside belong in parameters. The row indexes below follow this column list, 0 for r.seq to 18
  // for v.compare.
  const std::string sql =
      "SELECT r.seq, r.machine, r.id, r.op, r.outcome, r.reason, r.username, " + db.TimeText("r.started") + ", " +
      db.TimeText("r.ended") + ", r.messages, p.name, p.outcome, p.path, p.bytes, p.sha256, "
      "(SELECT COUNT(*) FROM texts t WHERE t.sha256 = p.sha256), v.commit_id, v.revision, v.compare "
      "FROM (SELECT * FROM results r " + where + " " + tail + ") r "
      "LEFT JOIN programs p ON p.result_seq = r.seq "
      "LEFT JOIN program_versions v ON v.result_seq = p.result_seq AND v.position = p.position "
      "ORDER BY r.at DESC, r.seq DESC, p.position";
  std::vector<SqlRow> rows;
  if (!database_->Run(sql, parameters, &rows)) return std::nullopt;
  Json results = Json::array();
  std::optional<std::string> seq;
  for (const SqlRow& row : rows) {
    // A new seq starts a new result. This works because the ordering keeps the rows of one result
    // together; seq starts empty, so the first row differs as well.
    if (row[0] != seq) {
      seq = row[0];
      const Json messages = Parsed(row[9]);
      results.push_back(Json{{"machine", row[1].value_or("")},
                             {"id", row[2].value_or("")},
                             {"op", row[3].value_or("")},
                             {"outcome", row[4].value_or("")},
                             {"reason", row[5].value_or("")},
                             {"user", row[6].value_or("")},
                             {"messages", messages.is_array() ? messages : Json::array()},
                             {"programs", Json::array()},
                             {"started", row[7] ? Json(*row[7]) : Json(nullptr)},
                             {"ended", row[8] ? Json(*row[8]) : Json(nullptr)}});
    }
    // The name is NOT NULL in its table, so a NULL here means the result has no programs; its list
    // stays empty.
    if (!row[10]) continue;
    Json program{{"name", *row[10]},
                 {"outcome", row[11].value_or("")},
                 {"path", row[12] ? Json(*row[12]) : Json(nullptr)},
                 {"bytes", row[13] ? Json(std::stoll(*row[13])) : Json(nullptr)},
                 {"sha256", row[14] ? Json(*row[14]) : Json(nullptr)},
                 {"archived", Column(row, 15).value_or("0") != "0"}};
    // Unlike path or bytes, these keys are left out when there is no value.
    if (row[16]) program["commit"] = *row[16];
    if (row[17]) program["revision"] = *row[17];
    if (const Json compare = Parsed(row[18]); compare.is_object()) program["compare"] = compare;
    results.back()["programs"].push_back(std::move(program));
  }
  return results;
}

std::optional<HistoryPage> Archive::History(const HistoryFilter& filter) {
  std::string where;
  std::vector<SqlValue> parameters;
  // The value is pushed first, so the list's size is its placeholder's number: machine and user
  // alone give "WHERE r.machine = $1 AND r.username = $2".
  const auto add = [&](const std::string& condition, SqlValue value) {
    parameters.push_back(std::move(value));
    where += (where.empty() ? "WHERE " : " AND ") + condition + "$" + std::to_string(parameters.size());
  };
  if (!filter.machine.empty()) add("r.machine = ", filter.machine);
  if (!filter.op.empty()) add("r.op = ", filter.op);
  if (!filter.outcome.empty()) add("r.outcome = ", filter.outcome);
  if (!filter.user.empty()) add("r.username = ", filter.user);
  // The start is included and the end is not, so adjoining periods share no result.
  if (filter.since) add("r.at >= ", service::IsoUtc(*filter.since));
  if (filter.until) add("r.at < ", service::IsoUtc(*filter.until));
  // EXISTS keeps a result with two programs of that name from being counted and listed twice.
  if (!filter.program.empty()) {
    parameters.push_back(filter.program);
    where += (where.empty() ? "WHERE " : " AND ") +
             std::string("EXISTS (SELECT 1 FROM programs q WHERE q.result_seq = r.seq AND q.name = $") +
             std::to_string(parameters.size()) + ")";
  }
  // Held over both queries, so no result stored through this archive comes between the count and
  // the page.
  const std::lock_guard lock(mutex_);
  std::vector<SqlRow> counted;
  if (!database_->Run("SELECT COUNT(*) FROM results r " + where, parameters, &counted)) return std::nullopt;
  // A negative limit becomes 0, which gives an empty page but still the full total; 5,000,000
  // becomes 1,000,000.
  const std::int64_t limit = std::clamp<std::int64_t>(filter.limit, 0, kMostRows);
  const std::int64_t offset = std::max<std::int64_t>(filter.offset, 0);
  const std::string tail = "ORDER BY r.at DESC, r.seq DESC LIMIT " + std::to_string(limit) + " OFFSET " +
                           std::to_string(offset);
  std::optional<Json> results = Results(where, parameters, tail);
  if (!results) return std::nullopt;
  return HistoryPage{std::move(*results), std::stoll(counted.at(0).at(0).value_or("0"))};
}

std::optional<std::string> Archive::ProgramText(const std::string& sha256) {
  const std::lock_guard lock(mutex_);
  std::vector<SqlRow> rows;
  // A failed query and an unknown hash both give nothing.
  if (!database_->Run("SELECT text FROM texts WHERE sha256 = $1", {sha256}, &rows) || rows.empty()) {
    return std::nullopt;
  }
  return rows[0][0];
}

std::optional<Json> Archive::Result(const std::string& id) {
  const std::lock_guard lock(mutex_);
  // An id is unique only within a machine, so several rows may match and the latest is taken. A
  // failed query gives nothing, no match a JSON null.
  std::optional<Json> results = Results("WHERE r.id = $1", {id}, "ORDER BY r.at DESC, r.seq DESC LIMIT 1");
  if (!results) return std::nullopt;
  return results->empty() ? Json(nullptr) : (*results)[0];
}

}  // namespace tessaly::web
