// tessaly-dnc-web --config FILE user add NAME --role ROLE | remove NAME | list:
// the users file's logins, each password read from standard input (asked
// twice on a terminal) and kept as its Argon2id hash.
#pragma once

#include <string>
#include <vector>

namespace tessaly::web_tool {

// The exit status: 0 done, 1 the file could not be read or written, 2 a
// usage error.
int RunUserCommand(const std::string& users_file, const std::vector<std::string>& words);

}  // namespace tessaly::web_tool
