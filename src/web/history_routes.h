// The archive's routes:
//   GET /api/history?machine=&op=&outcome=&program=&user=&since=&until=&limit=&offset=
//       {"results":[...],"total"} newest first; &format=csv for CSV
//   GET /api/programs/SHA256   a program text that came in a result or went in a command
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include "web/archive.h"
#include "web/sessions.h"
#include "web/user_directory.h"

namespace tessaly::web {

struct HistoryParts {
  Archive& archive;
  Sessions& sessions;
  UserDirectory& users;
};

void AddHistoryRoutes(httplib::Server& server, HistoryParts& parts);

// The results as CSV, one line each: machine, id, op, outcome, reason,
// user, started, ended, programs (name:sha256, space-separated), messages
// (" | " between them).
std::string HistoryCsv(const Json& results);

}  // namespace tessaly::web
