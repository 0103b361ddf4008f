/*
 * Reads the console's TOML file into its settings, one reader function for each table. A missing
 * table keeps the defaults of its struct, while an unknown table or key is refused. Each refusal
 * is thrown as a TomlRefusal from wherever it is found, and Load turns it into an empty result
 * with the text, so the readers need no error paths of their own.
 */
#include "web/console_config.h"

#include <array>

#include "service/names.h"
#include "service/toml_reader.h"

namespace tessaly::web {

namespace {

using service::TomlReader;
using service::TomlRefusal;
using service::TomlTableReader;

// The tables the file may have. Both loads check against this list, so a new table has to be added
// here or the file is refused.
constexpr std::array<std::string_view, 4> kTables = {"http", "mqtt", "archive", "users"};
constexpr std::array<std::string_view, 3> kHttpKeys = {"listen", "certificate", "key"};
constexpr std::array<std::string_view, 2> kArchiveKeys = {"path", "url"};
constexpr std::array<std::string_view, 1> kUsersKeys = {"file"};

// The table `name`'s reader, or nothing when the file has none; unknown
// keys refused.
template <std::size_t N>
std::optional<TomlTableReader> Table(const TomlReader& reader, const toml::table& root,
                                     std::string_view name,
                                     const std::array<std::string_view, N>& keys) {
  const toml::table* table = service::SubTable(reader, root, name);
  if (table == nullptr) return std::nullopt;
  reader.RefuseUnknownKeys(*table, keys, std::string(name));
  return TomlTableReader(reader, *table, std::string(name));
}

HttpConfig ReadHttp(const TomlReader& reader, const toml::table& root) {
  HttpConfig http;
  const auto table = Table(reader, root, "http", kHttpKeys);
  if (!table) return http;
  if (table->Find("listen") != nullptr) {
    std::string why;
    const auto listen = ParseListenAddress(table->RequiredText("listen"), why);
    // RefuseValue throws, so the next line is reached only with an address.
    if (!listen) table->RefuseValue("listen", why);
    http.listen = *listen;
  }
  http.certificate = table->OptionalText("certificate", "");
  http.key = table->OptionalText("key", "");
  // True when just one of the two is given. The refusal names the one that is set: a certificate
  // without a key is reported at the certificate.
  if (http.certificate.empty() != http.key.empty()) {
    table->RefuseValue(http.key.empty() ? "certificate" : "key",
                       "HTTPS needs both the certificate and the key");
  }
  return http;
}

ArchiveConfig ReadArchive(const TomlReader& reader, const toml::table& root) {
  ArchiveConfig archive;
  const auto table = Table(reader, root, "archive", kArchiveKeys);
  if (!table) return archive;
  archive.path = table->OptionalText("path", archive.path);
  // The default applies only when the key is left out; an empty path written in the file is
  // refused, even if a URL is given too.
  if (archive.path.empty()) table->RefuseValue("path", "give the archive's file");
  archive.url = table->OptionalText("url", "");
  if (!archive.url.empty() && !archive.url.starts_with("postgresql://") &&
      !archive.url.starts_with("postgres://")) {
    table->RefuseValue("url", "give a PostgreSQL URI, \"postgresql://USER@HOST/DATABASE\"");
  }
  return archive;
}

std::string ReadUsersFile(const TomlReader& reader, const toml::table& root) {
  const auto table = Table(reader, root, "users", kUsersKeys);
  // Taken from a fresh ConsoleConfig, so that the default stands in one place only.
  const std::string otherwise = ConsoleConfig().users_file;
  if (!table) return otherwise;
  std::string file = table->OptionalText("file", otherwise);
  if (file.empty()) table->RefuseValue("file", "give the users file");
  return file;
}

// Parses the file, checks its top-level names and lets `read` build the value. The first refusal
// ends the reading, so one error is reported at a time.
template <typename Config, typename Read>
service::LoadedConfig<Config> Load(const std::string& path, Read read) {
  try {
    const TomlReader reader(path);
    const toml::table root = reader.Parse();
    reader.RefuseUnknownKeys(root, kTables, "");
    return {read(reader, root), ""};
  } catch (const TomlRefusal& refusal) {
    return {std::nullopt, refusal.text};
  }
}

}  // namespace

// Splits at the last colon, because an IPv6 address has colons of its own: [::]:8443 gives the
// host :: and the port 8443. Without brackets, ::1:8080 would leave the host ::1, which still has
// a colon and is refused.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& why) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    why = "give HOST:PORT, e.g. \"127.0.0.1:8080\" or \"[::]:8443\"";
    return std::nullopt;
  }
  std::string_view host = text.substr(0, colon);
  if (host.starts_with('[') && host.ends_with(']')) {
    // The text begins with one bracket and ends with the other, so it has at least two characters
    // and the subtraction cannot wrap.
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    why = "an IPv6 address goes in brackets, e.g. \"[::1]:8080\"";
    return std::nullopt;
  }
  const std::optional<int> port = service::TcpPortNumber(text.substr(colon + 1));
  // An empty host is refused here, as in :8080 or []:8080, along with a port that is not a number
  // in range.
  if (host.empty() || !port) {
    why = "give HOST:PORT with a port from 1 to 65535, not " + service::Quoted(text);
    return std::nullopt;
  }
  return ListenAddress{std::string(host), *port};
}

service::LoadedConfig<ConsoleConfig> LoadConsoleConfig(const std::string& path) {
  return Load<ConsoleConfig>(path, [](const TomlReader& reader, const toml::table& root) {
    ConsoleConfig config;
    config.http = ReadHttp(reader, root);
    config.mqtt = service::ReadMqtt(reader, root);
    config.archive = ReadArchive(reader, root);
    config.users_file = ReadUsersFile(reader, root);
    return config;
  });
}

// The other tables may be present, but their keys and values are not looked at.
service::LoadedConfig<std::string> LoadUsersFilePath(const std::string& path) {
  return Load<std::string>(path, [](const TomlReader& reader, const toml::table& root) {
    return ReadUsersFile(reader, root);
  });
}

}  // namespace tessaly::web
