// The users file as the running console sees it: read again whenever it
// changed (`tessaly-dnc-web user add` and `remove` write it while the
// console runs), so that a new user can log in and a removed one cannot.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "web/users_file.h"

namespace tessaly::web {

class UserDirectory {
 public:
  explicit UserDirectory(std::string path) : path_(std::move(path)) {}

  // The user of that name as the file says now; nothing when there is none
  // (or the file cannot be read).
  std::optional<User> Find(const std::string& name);

 private:
  void Refresh();

  std::string path_;
  std::mutex mutex_;
  std::optional<std::filesystem::file_time_type> seen_;  // the file's time when last read
  std::uintmax_t seen_size_ = 0;
  std::vector<User> users_;
};

}  // namespace tessaly::web
