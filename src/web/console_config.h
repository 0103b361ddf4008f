// The console's file (TOML), every error as FILE:LINE:COLUMN: what is wrong.
//
//   [http]
//   listen = "127.0.0.1:8080"     # HOST:PORT; "[::]:8443" for every address
//   certificate = ""              # PEM files: both given means HTTPS only
//   key = ""
//   [mqtt]                        # as in the machine files
//   url = "mqtt://broker:1883"
//   prefix = "plant1/dnc"
//   [archive]
//   path = "/var/lib/tessaly-dnc-web/archive.sqlite"
//   url = ""                      # "postgresql://user@host/db" instead
//   [users]
//   file = "/etc/tessaly-dnc/web-users.toml"
//
// [mqtt] is required; the rest have the values shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/machine_config.h"

namespace tessaly::web {

struct ListenAddress {
  std::string host = "127.0.0.1";  // without the brackets of an IPv6 address
  int port = 8080;
};

struct HttpConfig {
  ListenAddress listen;
  std::string certificate;  // both empty: plain HTTP
  std::string key;
  bool Https() const { return !certificate.empty(); }
};

struct ArchiveConfig {
  std::string path = "/var/lib/tessaly-dnc-web/archive.sqlite";
  std::string url;  // a PostgreSQL connection URI; empty: the SQLite file
};

struct ConsoleConfig {
  HttpConfig http;
  service::MqttConfig mqtt;
  ArchiveConfig archive;
  std::string users_file = "/etc/tessaly-dnc/web-users.toml";
};

service::LoadedConfig<ConsoleConfig> LoadConsoleConfig(const std::string& path);

// The users file alone, for `user add`, `remove` and `list`: [mqtt] and
// its password file are not read, so the administrator needs no broker
// password to manage logins.
service::LoadedConfig<std::string> LoadUsersFilePath(const std::string& path);

// "HOST:PORT", "[V6]:PORT"; nothing with `why` said otherwise.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& why);

}  // namespace tessaly::web
