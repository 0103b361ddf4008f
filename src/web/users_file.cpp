/*
 * Reads, checks and writes the users file. LoadUsers goes from the file's mode through the TOML
 * parser to ReadUser for each table, and turns a refusal thrown on the way into its error text.
 * SaveUsers makes the same mode check before it replaces an existing file, but leaves checking the
 * names to its callers.
 */
#include "web/users_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "host/files.h"
#include "service/names.h"
#include "service/toml_reader.h"

namespace tessaly::web {

namespace fs = std::filesystem;

namespace {

using service::Quoted;

constexpr std::size_t kLongestName = 64;
constexpr std::array<std::string_view, 2> kUserKeys = {"role", "hash"};
constexpr fs::perms kNewFileMode = fs::perms::owner_read | fs::perms::owner_write;

// The hashes let anybody who reads them try passwords at leisure.
std::optional<std::string> ModeProblem(const std::string& path, fs::perms mode) {
  // Reading by the group is the one right beyond the owner's that passes: 0640 is accepted, 0660,
  // 0650 and 0644 are refused.
  if ((mode & fs::perms::others_all) != fs::perms::none ||
      (mode & fs::perms::group_write) != fs::perms::none ||
      (mode & fs::perms::group_exec) != fs::perms::none) {
    return Quoted(path) + " may be read or written by others; give it mode 0600 or 0640 (chmod 600)";
  }
  return std::nullopt;
}

User ReadUser(const service::TomlReader& reader, const std::string& name, const toml::node& node) {
  const toml::table* table = node.as_table();
  // Refuse has to leave by throwing, because the lines below use the table without another check;
  // the same holds for RefuseValue and the role.
  if (table == nullptr) reader.Refuse(node.source(), Quoted(name) + " must be a table");
  if (const auto problem = UserNameProblem(name)) reader.Refuse(table->source(), *problem);
  reader.RefuseUnknownKeys(*table, kUserKeys, name);
  const service::TomlTableReader fields(reader, *table, name);
  const std::string role = fields.RequiredText("role");
  const std::optional<Role> known = RoleNamed(role);
  if (!known) fields.RefuseValue("role", "the role must be viewer, operator or programmer, not " + Quoted(role));
  User user{name, *known, fields.RequiredText("hash")};
  if (!user.hash.starts_with("$argon2id$")) fields.RefuseValue("hash", "not an Argon2id hash");
  return user;
}

// Names are written as quoted keys: a bare [a.b] would mean a table b inside a table a, and '@' is
// not allowed in a bare key.
std::string Written(const std::vector<User>& users) {
  std::string text =
      "# tessaly-dnc-web's users: changed by tessaly-dnc-web user add, remove and list.\n";
  for (const User& user : users) {
    // Names and roles are checked, and a hash holds no quote or backslash.
    text += "\n[\"" + user.name + "\"]\nrole = \"" + std::string(RoleName(user.role)) +
            "\"\nhash = \"" + user.hash + "\"\n";
  }
  return text;
}

}  // namespace

std::optional<std::string> UserNameProblem(std::string_view name) {
  const bool sound = !name.empty() && name.size() <= kLongestName &&
                     std::ranges::all_of(name, [](char c) {
                       // The cast matters for bytes above 127: where char is signed they are
                       // negative, and isalnum is undefined for such values.
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ||
                              c == '-' || c == '@';
                     });
  if (sound) return std::nullopt;
  return "the user name " + Quoted(name) + " must be 1 to 64 letters, digits, '.', '_', '-' or '@'";
}

LoadedUsers LoadUsers(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Comes before the test of `error`, which may be set for a missing file as well; the other order
  // would refuse a console that has no users yet.
  if (status.type() == fs::file_type::not_found) return {std::vector<User>{}, ""};
  if (error || !fs::is_regular_file(status)) return {std::nullopt, Quoted(path) + " is not a file"};
  if (const auto problem = ModeProblem(path, status.permissions())) return {std::nullopt, *problem};
  try {
    const service::TomlReader reader(path);
    const toml::table root = reader.Parse();
    std::vector<User> users;
    for (const auto& [key, node] : root) users.push_back(ReadUser(reader, std::string(key.str()), node));
    std::ranges::sort(users, {}, &User::name);
    return {users, ""};
  } catch (const service::TomlRefusal& refusal) {
    return {std::nullopt, refusal.text};
  }
}

bool SaveUsers(const std::string& path, const std::vector<User>& users, std::string& error) {
  std::error_code status_error;
  const fs::file_status status = fs::status(path, status_error);
  fs::perms mode = kNewFileMode;
  if (fs::exists(status)) {
    if (const auto problem = ModeProblem(path, status.permissions())) {
      error = *problem;
      return false;
    }
    // Keeps the file's own mode, so that a 0640 file does not lose its group's right to read when
    // it is written anew.
    mode = status.permissions() & fs::perms::mask;
  }
  if (const auto why = host::WriteWhole(path, Written(users), static_cast<unsigned>(mode))) {
    error = path + ": " + *why;
    return false;
  }
  return true;
}

}  // namespace tessaly::web
