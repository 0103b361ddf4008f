// Password hashes as the users file keeps them: Argon2id in libsodium's
// text form ("$argon2id$v=19$m=65536,t=2,p=1$..."), never the password.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::web {

// Nothing when libsodium cannot be used or the memory for the hash is not
// there.
std::optional<std::string> HashPassword(std::string_view password);

// Whether `password` is the one `hash` was made from; false for a text that
// is no hash.
bool PasswordMatches(const std::string& hash, std::string_view password);

// A hash of no password anybody has: checked against for a user who does
// not exist, so that a login takes as long whether the name is known or not.
const std::string& UnknownUserHash();

// `bytes` random bytes as lower-case hex, from the system's generator.
std::string RandomHex(std::size_t bytes);

}  // namespace tessaly::web
