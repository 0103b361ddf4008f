// The console's process: the broker relay feeding the fleet, the event
// streams and the archive; the HTTP server with the API and the page.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "web/api_routes.h"
#include "web/archive.h"
#include "web/broker_relay.h"
#include "web/console_config.h"
#include "web/event_hub.h"
#include "web/event_intake.h"
#include "web/fleet.h"
#include "web/history_routes.h"
#include "web/login_guard.h"
#include "web/sessions.h"
#include "web/user_directory.h"

namespace tessaly::web {

class Console {
 public:
  // `static_dir`: the page's files; `client_id`: the broker session's.
  Console(const ConsoleConfig& config, std::string static_dir, std::string client_id);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Opens the archive, listens and connects to the broker; false with
  // `error` said when it cannot (the archive, the address taken, the
  // certificate, the broker's options).
  bool Start(std::string& error);
  // Ends the event streams and the server; the broker's session ends with
  // the console.
  void Stop();

 private:
  void Log(const std::string& line) const;
  void Archived(const std::string& machine, const Json& result);

  ConsoleConfig config_;
  std::string static_dir_;
  Fleet fleet_;
  EventHub hub_;
  UserDirectory users_;
  Sessions sessions_;
  LoginGuard guard_;
  std::unique_ptr<Archive> archive_;  // made by Start, before the relay runs
  EventIntake intake_;
  BrokerRelay relay_;
  ApiParts parts_;
  std::optional<HistoryParts> history_;
  std::unique_ptr<httplib::Server> server_;
  std::thread serving_;
};

}  // namespace tessaly::web
