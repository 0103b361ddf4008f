/*
 * Hashes and checks passwords with libsodium and makes random hex. Hashing, checking and random
 * bytes each ask SodiumReady first, so a library that cannot start yields no hash, no match and no
 * random text.
 */
#include "web/passwords.h"

#include <sodium.h>

#include <array>
#include <vector>

namespace tessaly::web {

namespace {

bool SodiumReady() {
  // sodium_init returns 1 when the library was already set up, so only a negative value is a
  // failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex also writes a closing NUL: 32 bytes need 65 characters, and the last is cut off
  // again.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

}  // namespace

std::optional<std::string> HashPassword(std::string_view password) {
  if (!SodiumReady()) return std::nullopt;
  std::array<char, crypto_pwhash_STRBYTES> hash{};
  if (crypto_pwhash_str_alg(hash.data(), password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return std::string(hash.data());
}

bool PasswordMatches(const std::string& hash, std::string_view password) {
  // The prefix admits Argon2id only; the verify call by itself would take other Argon2 variants
  // too.
  return SodiumReady() && hash.starts_with("$argon2id$") &&
         crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& UnknownUserHash() {
  static const std::string hash = HashPassword(RandomHex(32)).value_or("");
  return hash;
}

std::string RandomHex(std::size_t bytes) {
  if (!SodiumReady()) return {};
  std::vector<unsigned char> random(bytes);
  randombytes_buf(random.data(), random.size());
  return Hex(random.data(), random.size());
}

}  // namespace tessaly::web
