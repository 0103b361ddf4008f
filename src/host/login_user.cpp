/*
 * Looks up the effective user id; the name lies in a local buffer and is copied out on return.
 */
#include "login_user.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

namespace tessaly::host {

std::string LoginUser() {
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return "";
  }
  return found->pw_name;
}

}  // namespace tessaly::host
