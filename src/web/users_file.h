// The console's users file (TOML), one table a user, mode 0600 or 0640:
//
//   [alice]
//   role = "programmer"
//   hash = "$argon2id$v=19$m=65536,t=2,p=1$..."
//
// Written by `tessaly-dnc-web user add|remove` whole into a new file beside
// it and renamed into place, so that a reader never sees half of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/roles.h"

namespace tessaly::web {

struct User {
  std::string name;
  Role role = Role::kViewer;
  std::string hash;  // Argon2id, libsodium's text
  bool operator==(const User&) const = default;
};

// A user's name: 1 to 64 letters, digits, '.', '_', '-' or '@'.
std::optional<std::string> UserNameProblem(std::string_view name);

struct LoadedUsers {
  std::optional<std::vector<User>> users;  // by name; nothing when refused
  std::string error;                       // "FILE:LINE:COLUMN: what", or the file's fault
};

// A file that is not there holds no users; one that others may read, or
// its group or others write, is refused.
LoadedUsers LoadUsers(const std::string& path);

// Writes the users whole (mode 0600 for a new file, else the file's own
// 0600 or 0640); false with `error` said when it cannot.
bool SaveUsers(const std::string& path, const std::vector<User>& users, std::string& error);

}  // namespace tessaly::web
