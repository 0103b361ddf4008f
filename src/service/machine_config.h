// One machine's configuration file (TOML): its line and the library's
// configuration, and for the service its broker and journal. Every error
// names its place as FILE:LINE:COLUMN.
//
//   machine = "press07"
//   port = "rfc2217://devserver-07.plant.example:4001"
//   line = [7, 4, 0, 0]            # fOpenComm's codes
//   work_dir = "/var/lib/tessaly-dnc/press07/"
//   program_dir = "/srv/nc/press07/"
//   job_dir = "/srv/nc/press07/jobs/"
//   create_dirs = false            # the service makes missing directories
//   extension = "NC"
//   name_format = 1
//   floppy = 0
//   comm_type = 0
//   software_version = 0
//   [mqtt]
//   url = "mqtt://broker:1883"     # mqtts:// for TLS
//   prefix = "plant1/dnc"
//   username = "press07"           # optional
//   password_file = "/etc/tessaly-dnc/press07.secret"   # optional
//   cafile = ""                    # optional
//   [journal]
//   path = "journal.sqlite"        # relative to work_dir
//
// machine, port, work_dir, program_dir, job_dir, and for the service
// mqtt.url and mqtt.prefix, are required; the rest have the values shown.
// No text may hold a NUL, and journal.path stays inside work_dir.
#pragma once

#include <optional>
#include <string>

#include "host/line_codes.h"
#include "service/broker_url.h"
#include "service/secret.h"

namespace tessaly::service {

using host::LineCodes;

struct MachineConfig {
  std::string machine;
  std::string port;
  LineCodes line;
  // Directories end in '/' (added when the file leaves it out), as
  // SetupConfig and DncSetWorkingDirectory use them as prefixes.
  std::string work_dir;
  std::string program_dir;
  std::string job_dir;
  bool create_dirs = false;  // whether the service makes the directories missing at its start
  std::string extension;
  int name_format = 1;
  int floppy = 0;
  int comm_type = 0;
  int software_version = 0;
  bool operator==(const MachineConfig&) const = default;
};

struct MqttConfig {
  std::string url;
  BrokerUrl broker;
  std::string prefix;
  std::string username;       // empty: none
  std::string password_file;  // empty: none
  Secret password;            // the file's first line
  std::string cafile;         // empty: the system's certificate store
};

struct ServiceConfig {
  MachineConfig machine;
  MqttConfig mqtt;
  std::string journal_path;  // work_dir joined with journal.path
};

template <typename Config>
struct LoadedConfig {
  std::optional<Config> config;  // nothing when the file is refused
  std::string error;             // "FILE:LINE:COLUMN: what is wrong", then
};

// The service's configuration: every table checked, the password read from
// its file (refused when others may read the file).
LoadedConfig<ServiceConfig> LoadServiceConfig(const std::string& path);

// The machine's part only, for the terminal host: [mqtt] and [journal] are
// skipped unread.
LoadedConfig<MachineConfig> LoadMachineConfig(const std::string& path);

// The journal's path only (work_dir joined with journal.path), for the
// journal's reader: [mqtt] is skipped unread, as its password file is
// for the service's user alone.
LoadedConfig<std::string> LoadJournalPath(const std::string& path);

// The first line of a password file that only its owner (and group) may
// read and only its owner may write; nothing when the file is not that, and
// `why` says why.
std::optional<Secret> ReadPasswordFile(const std::string& path, std::string& why);

}  // namespace tessaly::service
