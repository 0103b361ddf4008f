// Ports of 127.0.0.1 for the tests' own servers: one free to bind, and
// whether something listens on one.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace tessaly::test {

// A socket bound to a free port of 127.0.0.1, and that port.
inline int BindLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return fd;
}

// Two loopback ports nobody listens on right now.
inline std::pair<int, int> FreeLoopbackPorts() {
  std::pair<int, int> ports;
  const int first = BindLoopback(ports.first);
  const int second = BindLoopback(ports.second);
  ::close(first);
  ::close(second);
  return ports;
}

// True when a socket listens on 127.0.0.1:`port`, found without connecting
// (a connection would make ser2net open the device).
inline bool Listens(int port) {
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

}  // namespace tessaly::test
