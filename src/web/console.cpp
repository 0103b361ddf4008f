/*
 * Joins the parts into one process. Messages from the broker go from the relay's thread through
 * the intake to the fleet, the event streams and the archive; the HTTP routes reach the same
 * parts, and the relay for publishing, through parts_. Start opens what can fail in turn and
 * begins to serve last, and Stop ends the streams before the server.
 */
#include "web/console.h"

#include <iostream>

#include "host/steady_clock.h"
#include "service/command.h"
#include "web/http_access.h"

namespace tessaly::web {

namespace {

// Threads that serve connections: each open event stream holds one.
constexpr std::size_t kServingThreads = 96;
// A little above the service's 4 MB, so that the service's parser says
// what is wrong with a bigger command.
constexpr std::size_t kLargestBody = service::kLargestCommand + 1024 * 1024;

// The + stands for exactly one topic level, the machine: the prefix plant1/dnc gives
// plant1/dnc/+/state and three more like it.
service::MqttOptions RelayOptions(const service::MqttConfig& mqtt, const std::string& client_id) {
  service::MqttOptions options;
  options.broker = mqtt.broker;
  options.client_id = client_id;
  options.username = mqtt.username;
  options.password = mqtt.password;
  options.cafile = mqtt.cafile;
  for (const char* topic : {"state", "progress", "result", "directory"}) {
    options.subscriptions.push_back(mqtt.prefix + "/+/" + topic);
  }
  return options;
}

std::unique_ptr<httplib::Server> MakeServer(const HttpConfig& http) {
  if (http.Https()) {
    return std::make_unique<httplib::SSLServer>(http.certificate.c_str(), http.key.c_str());
  }
  return std::make_unique<httplib::Server>();
}

std::unique_ptr<SqlDatabase> OpenArchiveDatabase(const ArchiveConfig& archive, std::string& error) {
  // A URL wins over the path, which has a default and so is set even when PostgreSQL is used.
  if (!archive.url.empty()) return OpenPostgres(archive.url, error);
  return OpenSqlite(archive.path, error);
}

}  // namespace

// The callbacks hold `this` and some use archive_, which is null until Start has opened it; they
// must not run before then. The relay is declared after the archive and the intake, so it is
// destroyed first and its thread has ended before they go.
Console::Console(const ConsoleConfig& config, std::string static_dir, std::string client_id)
    : config_(config),
      static_dir_(std::move(static_dir)),
      users_(config.users_file),
      sessions_(host::SteadyMs),
      guard_(host::SteadyMs),
      intake_(config.mqtt.prefix, fleet_, hub_,
              [this](const std::string& machine, const Json& result) { Archived(machine, result); },
              [this](const std::string& line) { Log(line); }),
      relay_(RelayOptions(config.mqtt, client_id),
             [this](const service::MqttMessage& message) { intake_.Take(message); },
             [this](const std::string& line) { Log(line); }),
      parts_{config.mqtt.prefix,
             config.http.Https(),
             fleet_,
             hub_,
             users_,
             sessions_,
             guard_,
             [this](std::string topic, std::string payload) {
               relay_.Publish(std::move(topic), std::move(payload));
             },
             [this] { return relay_.Connected(); },
             [this](const std::string& id) { return archive_->Result(id).value_or(Json()); },
             [this](const std::string& text) {
               if (!archive_->StoreText(text)) Log("the archive did not take a program's text: " + archive_->Error());
             }} {}

Console::~Console() { Stop(); }

// The line is joined first and written in one piece, since the relay's thread logs here as well as
// the thread that runs Start.
void Console::Log(const std::string& line) const { std::cerr << "tessaly-dnc-web: " + line + "\n"; }

void Console::Archived(const std::string& machine, const Json& result) {
  if (!archive_->Store(machine, result, service::NowUtc())) {
    Log("the archive did not take the result " + machine + " " + TextOf(result, "id") + ": " +
        archive_->Error());
  }
}

// The order matters: the archive comes first because the relay's thread and the routes use it
// without a check, and the relay starts only after the port is bound, so that a start refused
// earlier takes no messages from the broker.
bool Console::Start(std::string& error) {
  std::unique_ptr<SqlDatabase> database = OpenArchiveDatabase(config_.archive, error);
  if (database) archive_ = Archive::Open(std::move(database), error);
  if (!archive_) {
    error = "the archive: " + error;
    return false;
  }
  server_ = MakeServer(config_.http);
  // An SSLServer that could not load its certificate or key is made all the same and shows it only
  // here.
  if (!server_->is_valid()) {
    error = "the certificate " + config_.http.certificate + " or the key " + config_.http.key +
            " cannot be used";
    return false;
  }
  server_->new_task_queue = [] { return new httplib::ThreadPool(kServingThreads); };
  server_->set_payload_max_length(kLargestBody);
  server_->set_default_headers(SecurityHeaders());
  const bool https = config_.http.Https();
  // Runs before any route is looked up, and Handled ends the request there. GET and HEAD pass
  // without the check of their origin. `https` is captured by value because the handler outlives
  // Start.
  server_->set_pre_routing_handler([https](const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" && request.method != "HEAD" && ForeignOrigin(request, https)) {
      Refuse(response, 403, "a request from a page of another site");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  AddApiRoutes(*server_, parts_);
  // Made here rather than in the constructor because it needs the open archive.
  history_.emplace(HistoryParts{*archive_, sessions_, users_});
  AddHistoryRoutes(*server_, *history_);
  if (!static_dir_.empty() && !server_->set_mount_point("/", static_dir_)) {
    error = "--static " + static_dir_ + ": not a directory";
    return false;
  }
  const ListenAddress& listen = config_.http.listen;
  // Bound on the caller's thread, so that an address already taken is reported by Start; the
  // serving thread then only accepts connections.
  if (!server_->bind_to_port(listen.host, listen.port)) {
    error = "cannot listen on " + listen.host + ":" + std::to_string(listen.port);
    return false;
  }
  if (!relay_.Start(error)) {
    error = "the broker cannot be used: " + error;
    return false;
  }
  serving_ = std::thread([this] { server_->listen_after_bind(); });
  Log(std::string("listening on ") + (https ? "https" : "http") + "://" +
      (listen.host.find(':') != std::string::npos ? "[" + listen.host + "]" : listen.host) + ":" +
      std::to_string(listen.port) + "/");
  return true;
}

// The streams are closed first: each holds a serving thread that waits in Next, and the server's
// thread ends only when its workers have. A second call, such as the destructor's after an
// explicit Stop, finds nothing left to join.
void Console::Stop() {
  hub_.Close();
  if (server_) server_->stop();
  if (serving_.joinable()) serving_.join();
}

}  // namespace tessaly::web
