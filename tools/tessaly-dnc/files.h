// What the library wrote: the files in the places it writes to, before and
// after an export, and their sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::host {

// The whole content of a file; nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

// Files of `directory` (ending in '/') that match the DOS wildcard `pattern`,
// with their paths, in name order; directories are left out.
std::vector<std::string> FilesIn(const std::string& directory, const std::string& pattern);

struct Place {
  std::string directory;  // as the library forms paths: ends in '/', or empty
  std::string pattern;
};

struct FileState {
  std::int64_t modified = 0;
  std::size_t size = 0;
  std::uint64_t hash = 0;
  bool operator==(const FileState&) const = default;
};
// Read in pieces; nothing when the file cannot be read.
std::optional<FileState> StateOf(const std::string& path);
using Snapshot = std::map<std::string, FileState>;

Snapshot TakeSnapshot(const std::vector<Place>& places);

struct WrittenFile {
  std::string path;
  std::size_t size = 0;
};
// Files that are new in `after` or differ from `before`, in path order.
std::vector<WrittenFile> WrittenSince(const Snapshot& before, const Snapshot& after);

}  // namespace tessaly::host
