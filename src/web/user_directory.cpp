/*
 * Answers lookups from a cached list, loaded again when the file's time or size differs from the
 * last seen. Refresh takes no lock itself and relies on Find holding the mutex.
 */
#include "web/user_directory.h"

#include <algorithm>

namespace tessaly::web {

namespace fs = std::filesystem;

void UserDirectory::Refresh() {
  std::error_code error;
  const auto time = fs::last_write_time(path_, error);
  const std::uintmax_t size = error ? 0 : fs::file_size(path_, error);
  const std::optional<fs::file_time_type> now = error ? std::nullopt : std::optional(time);
  if (seen_ && now == seen_ && size == seen_size_) return;
  LoadedUsers loaded = LoadUsers(path_);
  seen_ = now;
  seen_size_ = size;
  // A refused file empties the list, so nobody is found.
  users_ = loaded.users.value_or(std::vector<User>{});
}

std::optional<User> UserDirectory::Find(const std::string& name) {
  const std::lock_guard lock(mutex_);
  Refresh();
  const auto found = std::ranges::find(users_, name, &User::name);
  if (found == users_.end()) return std::nullopt;
  return *found;
}

}  // namespace tessaly::web
