/*
 * Resolves a name with the system resolver and turns each result into numeric text, dropping
 * repeats. Resolver failure comes back as text in the error argument with an empty list.
 */
#include "platform/host_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>

namespace tessaly::platform {

std::vector<std::string> HostAddresses(const std::string& host, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Fixing one socket type keeps the resolver from listing an address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
    error = ::gai_strerror(rc);
    return {};
  }
  std::vector<std::string> addresses;
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    std::array<char, NI_MAXHOST> number{};
    if (::getnameinfo(at->ai_addr, at->ai_addrlen, number.data(), number.size(), nullptr, 0,
                      NI_NUMERICHOST) != 0) {
      continue;
    }
    // A linear search rather than a set keeps the resolver's order.
    if (std::find(addresses.begin(), addresses.end(), number.data()) == addresses.end()) {
      addresses.emplace_back(number.data());
    }
  }
  ::freeaddrinfo(found);
  return addresses;
}

}  // namespace tessaly::platform
