/*
 * Finds the library's paths on this machine and lists directories by DOS pattern. Each lookup
 * passes through NativePath first and takes an error_code, so a path that cannot be read gives
 * false or a shorter list, not a file system exception.
 */
#include "local_paths.h"

#include <filesystem>

#include "tessalydnc.h"

namespace tessaly::host {

namespace {

namespace fs = std::filesystem;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string NativePath(const std::string& path) {
  const int length = DncNativePath(path.c_str(), nullptr, 0);
  // The first call only measures. The extra byte is room for the terminating NUL, which the last
  // resize drops.
  std::string native(static_cast<std::size_t>(length) + 1, '\0');
  DncNativePath(path.c_str(), native.data(), static_cast<int>(native.size()));
  native.resize(static_cast<std::size_t>(length));
  return native;
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return fs::is_directory(NativePath(path), error);
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return fs::exists(NativePath(path), error);
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    // The run the star takes: none, or one character more each time.
    for (std::size_t taken = 0; taken <= name.size(); ++taken) {
      // "O1.NCP" against "*.NCP" fails with nothing or "O" taken and succeeds once the star has
      // taken "O1".
      if (MatchesWildcard(name.substr(taken), pattern.substr(1))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  const bool one = pattern.front() == '?' || Upper(pattern.front()) == Upper(name.front());
  return one && MatchesWildcard(name.substr(1), pattern.substr(1));
}

std::vector<std::string> ListMatching(const std::string& directory, std::string_view pattern) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(NativePath(directory), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    // An error of its own, so that an entry whose kind cannot be read is skipped without ending
    // the loop.
    std::error_code kind_error;
    if (MatchesWildcard(name, pattern) && entry->is_regular_file(kind_error)) {
      names.push_back(name);
    }
  }
  return names;
}

}  // namespace tessaly::host
