/*
 * Works out who sent a request and writes the JSON answers. LoggedIn takes the token from the
 * cookie, asks the sessions for its user and the users for that name; a miss at any of these steps
 * gives the same 401. The role comes from that last lookup, not from the session. When LoggedIn
 * returns nothing the response is already filled in, so its caller only has to return.
 */
#include "web/http_access.h"

namespace tessaly::web {

httplib::Headers SecurityHeaders() {
  return {{"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
          {"X-Content-Type-Options", "nosniff"},
          {"Referrer-Policy", "same-origin"}};
}

bool ForeignOrigin(const httplib::Request& request, bool https) {
  if (!request.has_header("Origin")) return false;
  // The comparison is on the exact text, scheme and port included, so a browser's Origin of "null"
  // counts as foreign, and `https` must tell the scheme the browser used.
  const std::string own = std::string(https ? "https://" : "http://") + request.get_header_value("Host");
  return request.get_header_value("Origin") != own;
}

std::string SessionToken(const httplib::Request& request) {
  const std::string cookies = request.get_header_value("Cookie");
  const std::string name = std::string(kSessionCookie) + "=";
  for (std::size_t start = 0; start < cookies.size();) {
    const std::size_t end = std::min(cookies.find(';', start), cookies.size());
    std::string_view cookie(cookies.data() + start, end - start);
    while (cookie.starts_with(' ')) cookie.remove_prefix(1);
    // The name is compared together with its "=", so a cookie whose name merely begins the same is
    // passed over.
    if (cookie.starts_with(name)) return std::string(cookie.substr(name.size()));
    start = end + 1;
  }
  return {};
}

std::string SessionCookie(const std::string& token, bool https) {
  return std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict" +
         (https ? "; Secure" : "");
}

std::string EndedSessionCookie(bool https) {
  // The browser drops the cookie only when name and Path equal those it was set with.
  return std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
         (https ? "; Secure" : "");
}

std::optional<Caller> LoggedIn(const httplib::Request& request, httplib::Response& response,
                               Sessions& sessions, UserDirectory& users) {
  const std::string token = SessionToken(request);
  const std::optional<std::string> user = token.empty() ? std::nullopt : sessions.UserOf(token);
  const std::optional<User> known = user ? users.Find(*user) : std::nullopt;
  if (!known) {
    Refuse(response, 401, "log in first");
    return std::nullopt;
  }
  return Caller{known->name, known->role};
}

void Reply(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(Dumped(body), "application/json");
}

void Refuse(httplib::Response& response, int status, const std::string& error) {
  Reply(response, status, Json{{"error", error}});
}

}  // namespace tessaly::web
