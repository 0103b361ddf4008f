// What every request of the console goes through: the security headers,
// the Origin of a POST (another site's page may not make the browser act
// for its user), and the session cookie with the user's role, looked up
// again in the users file each time.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

#include "web/fleet.h"
#include "web/roles.h"
#include "web/sessions.h"
#include "web/user_directory.h"

namespace tessaly::web {

inline constexpr std::string_view kSessionCookie = "tessaly_session";

// Content-Security-Policy, X-Content-Type-Options, and no caching of the API.
httplib::Headers SecurityHeaders();

// A request that changes something from a page of another origin than the
// console's own (scheme, host and port as the browser addressed it). A
// request without Origin (a script with curl) is no browser acting for
// somebody.
bool ForeignOrigin(const httplib::Request& request, bool https);

// The session token of the request's cookie; "" when none.
std::string SessionToken(const httplib::Request& request);
// Set-Cookie for a new session, and for one that ends.
std::string SessionCookie(const std::string& token, bool https);
std::string EndedSessionCookie(bool https);

struct Caller {
  std::string user;
  Role role;
};

// The logged-in caller; nothing (and 401 set) without a live session.
std::optional<Caller> LoggedIn(const httplib::Request& request, httplib::Response& response,
                               Sessions& sessions, UserDirectory& users);

void Reply(httplib::Response& response, int status, const Json& body);
void Refuse(httplib::Response& response, int status, const std::string& error);

}  // namespace tessaly::web
