/*
 * Works out the account a service runs as from the unit files found under a root directory.
 * AccountOfUnit picks one unit file, an instance's own before its template's, and hands it to
 * Apply, then hands over the chosen drop-ins in name order. All these calls write into the same
 * UnitAccount, so a later file overrides or extends what an earlier one said, and the order of the
 * calls decides the answer.
 */
#include "unit_account.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

namespace tessaly::host {

namespace fs = std::filesystem;

namespace {

// "tessaly-dncd@press07.service" is an instance of "tessaly-dncd@.service".
std::string TemplateOf(const std::string& name) {
  const std::size_t at = name.find('@');
  const std::size_t dot = name.rfind('.');
  if (at == std::string::npos || dot == std::string::npos || dot < at) return {};
  return name.substr(0, at + 1) + name.substr(dot);
}

// The result is a view into the caller's text and lives no longer than that text. Dropping '\r'
// lets files with CRLF line ends read the same.
std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  // Trimming before each word means the text starts with a non-blank, so every pass takes at least
  // one character and the loop ends.
  while (!(text = Trimmed(text)).empty()) {
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    words.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

// Applies the [Service] settings of one file: the last User= and Group=
// count, SupplementaryGroups= add up, and an empty one resets.
void Apply(const fs::path& file, const std::string& shown, UnitAccount& account) {
  // A file that does not open yields no lines and leaves the account as it was.
  std::ifstream in(file);
  // Starts afresh for each file, so settings before the first section header are ignored.
  bool service = false;
  for (std::string line; std::getline(in, line);) {
    const std::string_view text = Trimmed(line);
    if (text.starts_with('[')) {
      service = text == "[Service]";
      continue;
    }
    const std::size_t equals = text.find('=');
    if (!service || equals == std::string_view::npos || text.starts_with('#') ||
        text.starts_with(';')) {
      continue;
    }
    const std::string_view key = Trimmed(text.substr(0, equals));
    const std::string_view value = Trimmed(text.substr(equals + 1));
    if (key == "User") {
      // An empty User= undoes an earlier one and goes back to root, yet this file still counts as
      // the one that said it.
      account.user = value.empty() ? "root" : std::string(value);
      account.user_from = shown;
    } else if (key == "Group") {
      account.group = std::string(value);
    } else if (key == "SupplementaryGroups") {
      // With "a b", then an empty value, then "c" in turn, only "c" remains.
      if (value.empty()) account.supplementary_groups.clear();
      for (std::string& word : Words(value)) {
        account.supplementary_groups.push_back(std::move(word));
      }
    }
  }
}

bool IsFile(const fs::path& path) {
  // The error_code overload makes a path that cannot be examined count as no file instead of
  // throwing.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

const std::vector<std::string>& UnitDirectories() {
  static const std::vector<std::string> kDirectories = {
      "/etc/systemd/system", "/run/systemd/system", "/usr/local/lib/systemd/system",
      "/usr/lib/systemd/system", "/lib/systemd/system"};
  return kDirectories;
}

std::optional<UnitAccount> AccountOfUnit(const std::string& root, const std::string& name) {
  const std::string template_name = TemplateOf(name);
  std::vector<std::string> names = {name};
  if (!template_name.empty()) names.push_back(template_name);
  // The instance's own file anywhere comes before its template's.
  std::optional<std::string> unit_file;
  for (const std::string& unit : names) {
    for (const std::string& directory : UnitDirectories()) {
      // The root ends in '/', so the directory's leading slash is dropped: "/mnt/" and
      // "/etc/systemd/system" join as "/mnt/etc/systemd/system". Once a file is found, the later
      // candidates are not looked at.
      if (!unit_file && IsFile(root + directory.substr(1) + "/" + unit)) {
        unit_file = directory + "/" + unit;
      }
    }
  }
  if (!unit_file) return std::nullopt;
  UnitAccount account;
  account.unit_file = *unit_file;
  // The unit file goes first so that the drop-ins can override it.
  Apply(root + unit_file->substr(1), *unit_file, account);
  // Drop-ins in name order; of two of one name, the one in the directory
  // found first, and the instance's before the template's.
  std::map<std::string, std::string> drop_ins;
  for (const std::string& directory : UnitDirectories()) {
    for (const std::string& unit : names) {
      const fs::path folder = root + directory.substr(1) + "/" + unit + ".d";
      std::error_code error;
      // A folder that is missing or cannot be read sets the error and is passed over; most units
      // have none.
      for (fs::directory_iterator it(folder, error), end; !error && it != end;
           it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.ends_with(".conf") && IsFile(it->path())) {
          // try_emplace keeps the first entry of a name, so a 10-user.conf under /etc hides one
          // under /usr/lib completely. The path is stored without the root, as user_from shows it.
          drop_ins.try_emplace(file, directory + "/" + unit + ".d/" + file);
        }
      }
    }
  }
  // The map is sorted by file name, so User= in 20-b.conf wins over User= in 10-a.conf.
  for (const auto& [file, path] : drop_ins) Apply(root + path.substr(1), path, account);
  return account;
}

}  // namespace tessaly::host
