// The addresses a host name stands for, as the system's resolver gives them.
#pragma once

#include <string>
#include <vector>

namespace tessaly::platform {

// The host's addresses as numbers ("127.0.0.1", "::1"), each once, in the
// resolver's order; empty, with `error` saying why ("Name or service not
// known"), when it has none.
std::vector<std::string> HostAddresses(const std::string& host, std::string& error);

}  // namespace tessaly::platform
