/*
 * Turns the query of a request into a filter for the archive and sends back what it finds, as JSON
 * or as a CSV download; a second route hands out one program text by its hash. Both handlers check
 * the login before anything else, so a caller without a session gets 401 whatever the query says.
 * A query that cannot be read ends in 400 before the archive is asked, and an archive that cannot
 * be read in 500.
 */
#include "web/history_routes.h"

#include <charconv>

#include "web/http_access.h"

namespace tessaly::web {

namespace {

using httplib::Request;
using httplib::Response;

constexpr std::int64_t kDefaultLimit = 100;
// A CSV export holds every row the filter picks, up to this many.
constexpr std::int64_t kMostCsvRows = 1'000'000;

// A cell as CSV quotes it; one a spreadsheet would take for a formula is
// kept as text with a leading apostrophe.
std::string Cell(std::string text) {
  // The apostrophe goes in before the quoting, so it ends up inside the quotes: =1+2,"x" is
  // written as "'=1+2,""x""". A plain negative number gets one too, so -5 becomes '-5.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    text.insert(text.begin(), '\'');
  }
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::optional<std::int64_t> Number(const std::string& text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be used up: 12x stops early at the x. An empty text, +5 and a value beyond
  // 64 bits are errors of from_chars, and -3 fails the sign check.
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

// The filter of the query, or the reason it cannot be one.
std::optional<HistoryFilter> FilterOf(const Request& request, std::string& why) {
  HistoryFilter filter;
  filter.machine = request.get_param_value("machine");
  filter.op = request.get_param_value("op");
  filter.outcome = request.get_param_value("outcome");
  filter.program = request.get_param_value("program");
  filter.user = request.get_param_value("user");
  for (const auto& [key, target] : {std::pair{"since", &filter.since}, std::pair{"until", &filter.until}}) {
    if (!request.has_param(key)) continue;
    *target = service::ParseIsoUtc(request.get_param_value(key));
    if (!*target) {
      why = std::string("\"") + key + "\" must be a UTC time, 2026-12-26T10:00:00Z, or a day, 2026-12-26";
      return std::nullopt;
    }
  }
  const bool csv = request.get_param_value("format") == "csv";
  // Set before the loop below, so that a limit in the query replaces it: format=csv alone allows
  // 1000000 rows, format=csv&limit=50 allows 50.
  filter.limit = csv ? kMostCsvRows : kDefaultLimit;
  for (const auto& [key, target] : {std::pair{"limit", &filter.limit}, std::pair{"offset", &filter.offset}}) {
    if (!request.has_param(key)) continue;
    const std::optional<std::int64_t> number = Number(request.get_param_value(key));
    if (!number) {
      why = std::string("\"") + key + "\" must be a whole number from 0";
      return std::nullopt;
    }
    *target = *number;
  }
  return filter;
}

class History {
 public:
  explicit History(HistoryParts& parts) : parts_(parts) {}

  void List(const Request& request, Response& response) {
    if (!LoggedIn(request, response, parts_.sessions, parts_.users)) return;
    std::string why;
    const std::optional<HistoryFilter> filter = FilterOf(request, why);
    if (!filter) return Refuse(response, 400, why);
    const std::string format = request.get_param_value("format");
    if (!format.empty() && format != "csv" && format != "json") {
      return Refuse(response, 400, "\"format\" must be csv or json");
    }
    const std::optional<HistoryPage> page = parts_.archive.History(*filter);
    if (!page) return Refuse(response, 500, "the archive cannot be read: " + parts_.archive.Error());
    if (format == "csv") {
      response.set_header("Content-Disposition", "attachment; filename=\"history.csv\"");
      response.set_header("Cache-Control", "no-store");
      response.set_content(HistoryCsv(page->results), "text/csv; charset=utf-8");
      return;
    }
    Reply(response, 200, Json{{"results", page->results}, {"total", page->total}});
  }

  void Program(const Request& request, Response& response) {
    if (!LoggedIn(request, response, parts_.sessions, parts_.users)) return;
    // The route's pattern lets through only 64 lower-case hex digits, so matches[1] is always
    // present and in that form.
    const std::optional<std::string> text = parts_.archive.ProgramText(request.matches[1]);
    if (!text) return Refuse(response, 404, "no program text with SHA-256 " + std::string(request.matches[1]));
    response.set_header("Cache-Control", "no-store");
    response.set_content(*text, "application/octet-stream");
  }

 private:
  HistoryParts& parts_;
};

}  // namespace

std::string HistoryCsv(const Json& results) {
  std::string csv = "machine,id,op,outcome,reason,user,started,ended,programs,messages\r\n";
  for (const Json& result : results) {
    std::string programs;
    for (const Json& program : result.value("programs", Json::array())) {
      const std::string sha256 = TextOf(program, "sha256");
      // A program without a hash shows its name alone: A with hash 12 and then B without one read
      // "A:12 B".
      programs += (programs.empty() ? "" : " ") + TextOf(program, "name") +
                  (sha256.empty() ? "" : ":" + sha256);
    }
    std::string messages;
    for (const Json& message : result.value("messages", Json::array())) {
      messages += (messages.empty() ? "" : " | ") + TextOf(message, "text");
    }
    // The order must match the header line above. A field that is missing or not text gives an
    // empty cell, so the later columns stay in place.
    for (const char* key : {"machine", "id", "op", "outcome", "reason", "user", "started", "ended"}) {
      csv += Cell(TextOf(result, key)) + ",";
    }
    csv += Cell(programs) + "," + Cell(messages) + "\r\n";
  }
  return csv;
}

void AddHistoryRoutes(httplib::Server& server, HistoryParts& parts) {
  // Both handlers copy this shared pointer, which keeps the object alive as long as either of
  // them; `parts` is held by reference and must outlive the routes.
  auto history = std::make_shared<History>(parts);
  server.Get("/api/history", [history](const Request& request, Response& response) {
    history->List(request, response);
  });
  server.Get(R"(/api/programs/([0-9a-f]{64}))", [history](const Request& request, Response& response) {
    history->Program(request, response);
  });
}

}  // namespace tessaly::web
