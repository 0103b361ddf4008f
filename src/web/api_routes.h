// The console's HTTP API, JSON with times in ISO 8601 UTC:
//   POST /api/login {"user","password"}, POST /api/logout, GET /api/session
//   GET  /api/machines, /api/machines/NAME
//   POST /api/machines/NAME/commands          a command as the service takes it, without id
//   POST /api/machines/NAME/commands/ID/cancel
//   GET  /api/commands/ID
//   GET  /api/events                          text/event-stream
//   GET  /healthz, /metrics                   without login
// Every route but the last two needs a session; a command is checked with
// the service's own parser before its role, and nothing is published for
// one that either refuses.
#pragma once

#include <httplib.h>

#include <functional>
#include <string>

#include "web/event_hub.h"
#include "web/fleet.h"
#include "web/login_guard.h"
#include "web/sessions.h"
#include "web/user_directory.h"

namespace tessaly::web {

struct ApiParts {
  std::string prefix;  // the topics' PREFIX
  bool https = false;
  Fleet& fleet;
  EventHub& hub;
  UserDirectory& users;
  Sessions& sessions;
  LoginGuard& guard;
  std::function<void(std::string topic, std::string payload)> publish;
  std::function<bool()> broker_up;
  // A command's result the fleet no longer holds (one another program sent,
  // or sent before the console started); null when there is none.
  std::function<Json(const std::string& id)> archived_result = [](const std::string&) { return Json(); };
  // A program text sent in a command, for the archive.
  std::function<void(const std::string& text)> sent_text = [](const std::string&) {};
};

void AddApiRoutes(httplib::Server& server, ApiParts& parts);

}  // namespace tessaly::web
