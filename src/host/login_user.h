// Who runs this program, for what it records in their name (a program
// library's commits): the user a terminal host's commands come from.
#pragma once

#include <string>

namespace tessaly::host {

// The name of the effective user in the system's user database; empty when
// it has none.
std::string LoginUser();

}  // namespace tessaly::host
