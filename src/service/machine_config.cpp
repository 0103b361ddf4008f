/*
 * Turns a TOML file into checked configuration structs. Each public loader gives Load a lambda
 * that picks the parts to read, and Load parses the file, checks the root's keys and runs it. The
 * readers refuse a bad value by throwing; Load catches that and returns the refusal's text with no
 * config. The first problem met therefore ends the load, and no half-filled config reaches a
 * caller.
 */
#include "service/machine_config.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string_view>

#include "service/names.h"
#include "service/toml_reader.h"

namespace tessaly::service {

namespace {

using Refusal = TomlRefusal;
using Reader = TomlReader;
using TableReader = TomlTableReader;

constexpr std::array<std::string_view, 12> kMachineKeys = {
    "machine",     "port",   "line",      "work_dir",         "program_dir", "job_dir",
    "create_dirs", "extension", "name_format", "floppy", "comm_type",   "software_version"};
constexpr std::array<std::string_view, 5> kMqttKeys = {"url", "prefix", "username",
                                                       "password_file", "cafile"};
constexpr std::array<std::string_view, 1> kJournalKeys = {"path"};
// Load accepts these names at the root whichever loader runs, so one file serves the service and
// also the callers that skip these tables.
constexpr std::array<std::string_view, 2> kServiceTables = {"mqtt", "journal"};
constexpr std::string_view kDefaultJournal = "journal.sqlite";
constexpr std::string_view kDefaultExtension = "NC";
constexpr int kLargestLineCode = 8;

// Paths are built by plain joining, as in work_dir + path, so the slash has to be there: "/srv/nc"
// becomes "/srv/nc/", and a text that ends in one stays as it is.
std::string AsDirectory(std::string directory) {
  if (!directory.ends_with('/')) directory += '/';
  return directory;
}

std::string RequiredDirectory(const TableReader& root, std::string_view key) {
  std::string directory = root.RequiredText(key);
  // Refused before the slash is added, because an empty text would otherwise turn into "/", the
  // root directory.
  if (directory.empty()) root.RefuseValue(key, "the directory is empty");
  return AsDirectory(std::move(directory));
}

LineCodes ReadLine(const TableReader& root) {
  LineCodes codes;
  const toml::node* node = root.Find("line");
  // Without the key the defaults of LineCodes stand; once the key is given, all four codes are
  // needed.
  if (node == nullptr) return codes;
  const toml::array* array = node->as_array();
  if (array == nullptr || array->size() != 4) {
    root.RefuseValue("line", "must be an array of 4 integers: baud, byte size, parity and stop "
                             "bits codes");
  }
  // The order of these pointers ties array places to fields: [7, 4, 0, 0] gives baud 7, byte size
  // 4, parity 0 and stop bits 0.
  const std::array<int*, 4> targets = {&codes.baud, &codes.byte_size, &codes.parity,
                                       &codes.stop_bits};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    *targets[i] = root.Integer((*array)[i], "line", 0, kLargestLineCode, "codes from 0 to 8");
  }
  return codes;
}

MachineConfig ReadMachine(const TableReader& root) {
  MachineConfig config;
  config.machine = root.RequiredText("machine");
  if (const auto problem = MachineNameProblem(config.machine)) root.RefuseValue("machine", *problem);
  config.port = root.RequiredText("port");
  if (const auto problem = PortNameProblem(config.port)) root.RefuseValue("port", *problem);
  config.line = ReadLine(root);
  config.work_dir = RequiredDirectory(root, "work_dir");
  config.program_dir = RequiredDirectory(root, "program_dir");
  config.job_dir = RequiredDirectory(root, "job_dir");
  config.create_dirs = root.OptionalFlag("create_dirs");
  config.extension = root.OptionalText("extension", kDefaultExtension);
  // Looks for any one of the three characters at any place, so ".NC", "N.C" and "a/b" are all
  // refused; an empty extension passes.
  if (config.extension.find_first_of("./\\") != std::string::npos) {
    root.RefuseValue("extension", "give the extension without a dot, e.g. \"NC\"");
  }
  config.name_format = root.OptionalInteger("name_format", 1, 0, 1, "0 or 1");
  config.floppy = root.OptionalInteger("floppy", 0, 0, 1, "0 (A:) or 1 (B:)");
  config.comm_type = root.OptionalInteger("comm_type", 0, 0, 6, "from 0 to 6");
  config.software_version = root.OptionalInteger("software_version", 0, 0,
                                                 std::numeric_limits<int>::max(),
                                                 "from 0 to 2147483647");
  return config;
}

// The first line of the password file, which only its owner (and group) may
// read.
Secret ReadPassword(const TableReader& mqtt, const std::string& path) {
  std::string why;
  std::optional<Secret> password = ReadPasswordFile(path, why);
  // RefuseValue does not return, so the dereference below is reached only with a password in hand.
  if (!password) mqtt.RefuseValue("password_file", why);
  return std::move(*password);
}

}  // namespace

// The table `name` of the root, or nothing when the file has none.
const toml::table* SubTable(const Reader& reader, const toml::table& root, std::string_view name) {
  const toml::node* node = root.get(name);
  if (node == nullptr) return nullptr;
  // A plain value under the table's name, such as mqtt = 1, is refused at its own place instead of
  // counting as a missing table.
  if (!node->is_table()) reader.Refuse(node->source(), Quoted(name) + " must be a table");
  return node->as_table();
}

MqttConfig ReadMqtt(const Reader& reader, const toml::table& root) {
  const toml::table* table = SubTable(reader, root, "mqtt");
  // There is no node to point at, so the refusal carries the place of the root table.
  if (table == nullptr) reader.Refuse(root.source(), "missing table [mqtt]");
  reader.RefuseUnknownKeys(*table, kMqttKeys, "mqtt");
  const TableReader mqtt(reader, *table, "mqtt");
  MqttConfig config;
  config.url = mqtt.RequiredText("url");
  std::string why;
  const std::optional<BrokerUrl> broker = ParseBrokerUrl(config.url, why);
  if (!broker) mqtt.RefuseValue("url", why);
  config.broker = *broker;
  config.prefix = mqtt.RequiredText("prefix");
  if (const auto problem = TopicPrefixProblem(config.prefix)) mqtt.RefuseValue("prefix", *problem);
  config.username = mqtt.OptionalText("username", "");
  config.password_file = mqtt.OptionalText("password_file", "");
  if (!config.password_file.empty()) {
    // Checked before the password file is opened. The other way round is allowed: a username
    // without a password file leaves the password at its default.
    if (config.username.empty()) mqtt.RefuseValue("password_file", "a password needs a username");
    config.password = ReadPassword(mqtt, config.password_file);
  }
  config.cafile = mqtt.OptionalText("cafile", "");
  return config;
}

namespace {

// A ".." part of a relative path climbs out of the directory it is under.
bool LeavesUpwards(std::string_view path) {
  // Compares whole parts between slashes, so "a..b" passes while "logs/../x" is caught at its
  // second part. After the last slash, min turns npos into the path's size, and start then steps
  // past the end and stops the loop. A ".." is refused even where the path would still end up
  // inside, as in "a/../b".
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (path.substr(start, slash - start) == "..") return true;
    start = slash + 1;
  }
  return false;
}

std::string ReadJournalPath(const Reader& reader, const toml::table& root,
                            const std::string& work_dir) {
  const toml::table* table = SubTable(reader, root, "journal");
  // work_dir already ends in a slash, so joining the texts is enough here and at the end.
  if (table == nullptr) return work_dir + std::string(kDefaultJournal);
  reader.RefuseUnknownKeys(*table, kJournalKeys, "journal");
  const TableReader journal(reader, *table, "journal");
  const std::string path = journal.OptionalText("path", kDefaultJournal);
  // A text ending in '/' would name a directory, not a file. An absolute path is refused because
  // it would be glued behind work_dir and mean another place than the one written.
  if (path.empty() || path.starts_with('/') || path.ends_with('/')) {
    journal.RefuseValue("path", "give a file name relative to work_dir");
  }
  if (LeavesUpwards(path)) journal.RefuseValue("path", "\"..\" would leave work_dir");
  return work_dir + path;
}

// The first copy returns the place where it stopped, so b lands right behind a: 12 machine keys
// and 2 table names give the 14 names allowed at the root.
template <std::size_t N, std::size_t M>
auto Joined(const std::array<std::string_view, N>& a, const std::array<std::string_view, M>& b) {
  std::array<std::string_view, N + M> all{};
  std::ranges::copy(b, std::ranges::copy(a, all.begin()).out);
  return all;
}

template <typename Config, typename Read>
LoadedConfig<Config> Load(const std::string& path, Read read) {
  // The reader is made inside the try, so a refusal thrown while the file is opened or parsed
  // becomes a result too. Unknown root keys are refused before read runs, so a misspelt required
  // key is reported as unknown and not as missing.
  try {
    const Reader reader(path);
    const toml::table root = reader.Parse();
    reader.RefuseUnknownKeys(root, Joined(kMachineKeys, kServiceTables), "");
    return {read(reader, root), ""};
  } catch (const Refusal& refusal) {
    return {std::nullopt, refusal.text};
  }
}

}  // namespace

std::optional<Secret> ReadPasswordFile(const std::string& path, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Follows symbolic links, so a link is judged by the file it leads to. The error_code form
  // reports a failure through error instead of throwing.
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) {
    why = Quoted(path) + " is not a readable file";
    return std::nullopt;
  }
  // With the check after this one, mode 0640 passes, 0644 is refused here and 0660 is refused
  // below.
  if ((status.permissions() & fs::perms::others_read) != fs::perms::none) {
    why = Quoted(path) + " may be read by others; let only its owner and group read it "
                         "(chmod o-rwx)";
    return std::nullopt;
  }
  // Whoever may write it chooses the password the service logs in with.
  if ((status.permissions() & (fs::perms::group_write | fs::perms::others_write)) != fs::perms::none) {
    why = Quoted(path) + " may be written by its group or others; let only its owner write it "
                         "(chmod go-w)";
    return std::nullopt;
  }
  std::ifstream in(path);
  std::string line;
  // An empty file fails in getline; a file whose first line is blank gets past it and is refused
  // further down.
  if (!in || !std::getline(in, line)) {
    why = Quoted(path) + " cannot be read or is empty";
    return std::nullopt;
  }
  // getline drops only the '\n', so a file with CRLF line ends would otherwise leave a '\r' at the
  // end of the password. Spaces are kept.
  if (line.ends_with('\r')) line.pop_back();
  if (line.empty()) {
    why = Quoted(path) + " holds an empty password";
    return std::nullopt;
  }
  return Secret(std::move(line));
}

LoadedConfig<ServiceConfig> LoadServiceConfig(const std::string& path) {
  return Load<ServiceConfig>(path, [](const Reader& reader, const toml::table& root) {
    ServiceConfig config;
    // The machine part comes first because the journal's path is built on its work_dir.
    config.machine = ReadMachine(TableReader(reader, root, ""));
    config.mqtt = ReadMqtt(reader, root);
    config.journal_path = ReadJournalPath(reader, root, config.machine.work_dir);
    return config;
  });
}

LoadedConfig<MachineConfig> LoadMachineConfig(const std::string& path) {
  return Load<MachineConfig>(path, [](const Reader& reader, const toml::table& root) {
    return ReadMachine(TableReader(reader, root, ""));
  });
}

LoadedConfig<std::string> LoadJournalPath(const std::string& path) {
  return Load<std::string>(path, [](const Reader& reader, const toml::table& root) {
    // The whole machine part is read and checked just to get work_dir, so a bad port, for example,
    // refuses this load as well.
    return ReadJournalPath(reader, root, ReadMachine(TableReader(reader, root, "")).work_dir);
  });
}

}  // namespace tessaly::service
