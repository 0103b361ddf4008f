/*
 * Answers the console's HTTP requests from the parts it is handed: users, sessions, fleet, event
 * hub and publisher. Handlers other than Login, Health and Metrics first ask LoggedIn who is
 * calling and return at once when it yields nobody. A command then passes the machine, parser and
 * role checks in that order before the fleet records it and it is published. Its outcome is not
 * awaited: the 202 reply carries an id, which the client can look up later through Command.
 */
#include "web/api_routes.h"

#include "service/command.h"
#include "service/utc_time.h"
#include "web/http_access.h"
#include "web/metrics.h"
#include "web/passwords.h"

namespace tessaly::web {

namespace {

using httplib::Request;
using httplib::Response;

constexpr std::size_t kIdBytes = 12;
// A browser's stream is kept open with a comment when nothing came.
constexpr std::chrono::seconds kKeepAlive{15};

// One object serves the requests of all server threads, so it keeps nothing of a single request;
// what requests share lies behind parts_.
class Api {
 public:
  explicit Api(ApiParts& parts) : parts_(parts) {}

  void Login(const Request& request, Response& response) {
    // With exceptions turned off, a body that is not JSON parses to a discarded value, which fails
    // is_object() and gets the same 400 as a wrong shape.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("user") || !body["user"].is_string() ||
        !body.contains("password") || !body["password"].is_string()) {
      Refuse(response, 400, "give {\"user\": NAME, \"password\": PASSWORD}");
      return;
    }
    const std::string name = body["user"].get<std::string>();
    // Asked before the password is checked, so during a lock even the right password gets 429.
    // Such an attempt does not reach Failed.
    if (parts_.guard.Locked(name)) {
      Refuse(response, 429, "too many wrong passwords for " + name + "; try again in a minute");
      return;
    }
    const std::optional<User> user = parts_.users.Find(name);
    const std::string password = body["password"].get<std::string>();
    // The hash is checked for a name nobody has too: the answer takes as
    // long whether the name is known or not.
    if (!PasswordMatches(user ? user->hash : UnknownUserHash(), password) || !user) {
      // Names that nobody has are counted too, so being locked does not set real names apart.
      parts_.guard.Failed(name);
      Refuse(response, 401, "wrong user or password");
      return;
    }
    parts_.guard.Succeeded(name);
    const std::string token = parts_.sessions.Open(user->name);
    if (token.empty()) {
      Refuse(response, 500, "no session could be made");
      return;
    }
    response.set_header("Set-Cookie", SessionCookie(token, parts_.https));
    Reply(response, 200, Json{{"user", user->name}, {"role", RoleName(user->role)}});
  }

  void Logout(const Request& request, Response& response) {
    if (!LoggedIn(request, response)) return;
    parts_.sessions.Close(SessionToken(request));
    response.set_header("Set-Cookie", EndedSessionCookie(parts_.https));
    Reply(response, 200, Json::object());
  }

  void Session(const Request& request, Response& response) {
    if (const auto caller = LoggedIn(request, response)) {
      Reply(response, 200, Json{{"user", caller->user}, {"role", RoleName(caller->role)}});
    }
  }

  void Machines(const Request& request, Response& response) {
    if (LoggedIn(request, response)) Reply(response, 200, parts_.fleet.Machines());
  }

  void Machine(const Request& request, Response& response) {
    if (!LoggedIn(request, response)) return;
    if (const auto machine = parts_.fleet.Machine(request.matches[1])) {
      Reply(response, 200, *machine);
    } else {
      NoMachine(response, request.matches[1]);
    }
  }

  void SendCommand(const Request& request, Response& response) {
    const auto caller = LoggedIn(request, response);
    if (!caller) return;
    const std::string machine = request.matches[1];
    if (!parts_.fleet.Known(machine)) return NoMachine(response, machine);
    const std::string id = "w-" + RandomHex(kIdBytes);
    std::string payload;
    const std::optional<service::Command> command = Checked(request.body, id, caller->user, payload, response);
    if (!command) return;
    // The role can be judged only after parsing, as it depends on the operation.
    const Role needed = RoleFor(command->op);
    if (!MayDo(caller->role, needed)) {
      return Refuse(response, 403, "the role " + std::string(RoleName(caller->role)) + " may not run " +
                                       std::string(service::OpName(command->op)) + " (" +
                                       std::string(RoleName(needed)) + " may)");
    }
    // Placed after the role check, so the text of a command refused there is not handed on.
    if (const auto* send = std::get_if<service::SendProgramFields>(&command->fields); send && send->text) {
      parts_.sent_text(*send->text);
    }
    // Recorded before publishing: a fast machine could otherwise report on an id the fleet has not
    // yet noted.
    parts_.fleet.Sent(id, machine, std::string(service::OpName(command->op)), caller->user);
    // With the prefix "shop" and the machine "M1" the topic is "shop/M1/cmd".
    parts_.publish(parts_.prefix + "/" + machine + "/cmd", payload);
    Reply(response, 202, Json{{"id", id}});
  }

  void Cancel(const Request& request, Response& response) {
    const auto caller = LoggedIn(request, response);
    if (!caller) return;
    const std::string machine = request.matches[1];
    if (!parts_.fleet.Known(machine)) return NoMachine(response, machine);
    // The id comes from the URL, so the service's parser judges it first. Whether such a command
    // exists is not checked: 202 says only that the cancel was handed to the publisher.
    const std::string payload = Dumped(Json{{"id", request.matches[2]}});
    std::string reason;
    if (!service::ParseCancel(payload, reason)) return Refuse(response, 400, reason);
    if (!MayDo(caller->role, kCancelRole)) {
      return Refuse(response, 403, "the role " + std::string(RoleName(caller->role)) + " may not cancel");
    }
    parts_.publish(parts_.prefix + "/" + machine + "/cancel", payload);
    Reply(response, 202, Json{{"id", request.matches[2]}});
  }

  void Command(const Request& request, Response& response) {
    if (!LoggedIn(request, response)) return;
    const std::string id = request.matches[1];
    if (const auto known = parts_.fleet.Command(id)) return Reply(response, 200, *known);
    const Json archived = parts_.archived_result(id);
    if (archived.is_null()) return Refuse(response, 404, "no command " + id);
    Reply(response, 200, archived);
  }

  void Events(const Request& request, Response& response) {
    if (!LoggedIn(request, response)) return;
    const std::string token = SessionToken(request);
    auto stream = parts_.hub.Subscribe();
    response.set_header("Cache-Control", "no-store");
    response.set_chunked_content_provider(
        "text/event-stream", [this, stream, token, opened = false](std::size_t, httplib::DataSink& sink) mutable {
          // The first call writes at once, so the client need not wait up to 15 seconds for a
          // first sign of the stream. A line starting with a colon is a comment that event stream
          // clients skip; 8 is its length in bytes with both line feeds.
          if (!std::exchange(opened, true)) return sink.write(": open\n\n", 8);
          // Blocks a server thread while it waits. The session is looked up again after each wait,
          // so a logout ends the stream at the next event or keep-alive.
          const std::optional<std::string> events = stream->Next(kKeepAlive);
          // A stream ends with its session, when the console stops, or
          // when it fell behind.
          if (!events || !parts_.sessions.UserOf(token)) return false;
          const std::string text = events->empty() ? std::string(": keep-alive\n\n") : *events;
          return sink.write(text.data(), text.size());
        });
  }

  void Health(const Request&, Response& response) {
    const bool up = parts_.broker_up();
    Reply(response, up ? 200 : 503, Json{{"broker", up ? "connected" : "not connected"}});
  }

  void Metrics(const Request&, Response& response) {
    response.set_content(MetricsText(parts_.fleet.Figures(), service::NowUtc()),
                         "text/plain; version=0.0.4");
  }

 private:
  std::optional<Caller> LoggedIn(const Request& request, Response& response) {
    // Qualified because this member hides the free function of the same name.
    return web::LoggedIn(request, response, parts_.sessions, parts_.users);
  }

  static void NoMachine(Response& response, const std::string& machine) {
    Refuse(response, 404, "no machine " + machine + " has been heard of");
  }

  // The command of the body with the console's id and the caller's name,
  // checked as the service checks it; nothing (and 400 with the service's
  // reason) when the service would refuse it.
  static std::optional<service::Command> Checked(const std::string& body, const std::string& id,
                                                 const std::string& user, std::string& payload,
                                                 Response& response) {
    Json command = Json::parse(body, nullptr, false);
    if (!command.is_object()) {
      // The service's own words for what is not a JSON object.
      Refuse(response, 400, service::ParseCommand(body).reason);
      return std::nullopt;
    }
    // Refused and not overwritten, so a client cannot believe that its own id or user name was
    // taken.
    for (const char* key : {"id", "user"}) {
      if (command.contains(key)) {
        Refuse(response, 400, std::string("\"") + key + "\" is the console's to give");
        return std::nullopt;
      }
    }
    command["id"] = id;
    command["user"] = user;
    // The parser gets the very text that will be published, id and user included, so what is
    // checked and what is sent cannot differ.
    payload = Dumped(command);
    service::ParsedCommand parsed = service::ParseCommand(payload);
    if (!parsed.command) Refuse(response, 400, parsed.reason);
    return parsed.command;
  }

  // Not owned: the parts must outlive the server's handlers.
  ApiParts& parts_;
};

}  // namespace

void AddApiRoutes(httplib::Server& server, ApiParts& parts) {
  auto api = std::make_shared<Api>(parts);
  // Each handler holds a share of api, which keeps the object alive as long as the server keeps
  // its routes. The event streams capture a plain this and rely on it.
  const auto route = [api](void (Api::*handler)(const Request&, Response&)) {
    return [api, handler](const Request& request, Response& response) { ((*api).*handler)(request, response); };
  };
  server.Post("/api/login", route(&Api::Login));
  server.Post("/api/logout", route(&Api::Logout));
  server.Get("/api/session", route(&Api::Session));
  server.Get("/api/machines", route(&Api::Machines));
  server.Get(R"(/api/machines/([^/]+))", route(&Api::Machine));
  server.Post(R"(/api/machines/([^/]+)/commands)", route(&Api::SendCommand));
  // A group takes one path segment, as it stops at a slash: /api/machines/M1/commands/w-1/cancel
  // gives "M1" as matches[1] and "w-1" as matches[2].
  server.Post(R"(/api/machines/([^/]+)/commands/([^/]+)/cancel)", route(&Api::Cancel));
  server.Get(R"(/api/commands/([^/]+))", route(&Api::Command));
  server.Get("/api/events", route(&Api::Events));
  server.Get("/healthz", route(&Api::Health));
  server.Get("/metrics", route(&Api::Metrics));
}

}  // namespace tessaly::web
