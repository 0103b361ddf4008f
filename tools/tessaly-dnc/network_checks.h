// The checks that make a port behind a serial device server fail (the name,
// the server's address, its TCP port), each with what to do about it: used
// by `tessaly-dnc doctor` and to say why a network port did not open.
#pragma once

#include <string>
#include <vector>

#include "port_checks.h"

namespace tessaly::host {

// Whether `name` (socket://HOST:PORT or rfc2217://HOST:PORT) is well
// formed, its host resolves, the server accepts a connection and, for
// rfc2217://, takes up the COM-PORT option. Whether it takes the line
// settings is for fOpenComm to show.
std::vector<Finding> CheckNetworkPort(const std::string& name);

// What to check when the network port `name` did not open.
std::string NetworkPortAdvice(const std::string& name);

// What to do when fOpenComm did not open the network port `name` that the
// checks passed: for rfc2217://, whether another client holds the server's
// port (it turns a connection away) or its device did not take the line
// settings.
std::string OpenFailureAdvice(const std::string& name);

}  // namespace tessaly::host
