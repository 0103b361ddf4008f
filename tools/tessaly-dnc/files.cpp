#include "files.h"

#include <algorithm>
#include <functional>

#include "platform/dos_file.h"

namespace tessaly::host {

std::optional<std::string> ReadFile(const std::string& path) {
  auto file = platform::DosFile::Open(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  while (const std::size_t got = file->Read(chunk, sizeof chunk)) bytes.append(chunk, got);
  if (file->HasError()) return std::nullopt;
  return bytes;
}

std::vector<std::string> FilesIn(const std::string& directory, const std::string& pattern) {
  const std::string listed = directory.empty() ? "./" : directory;
  std::vector<std::string> paths;
  for (const std::string& name : platform::ListMatching(listed, pattern)) {
    const std::string path = directory + name;
    if (!platform::IsDirectory(path)) paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

Snapshot TakeSnapshot(const std::vector<Place>& places) {
  Snapshot snapshot;
  for (const Place& place : places) {
    for (const std::string& path : FilesIn(place.directory, place.pattern)) {
      const std::optional<std::string> bytes = ReadFile(path);
      if (!bytes) continue;
      // "./CNCDIR.DAT" and "CNCDIR.DAT" are one file.
      const std::string key = path.starts_with("./") ? path.substr(2) : path;
      snapshot[key] = FileState{platform::FileModifiedTime(path), bytes->size(),
                                 std::hash<std::string>{}(*bytes)};
    }
  }
  return snapshot;
}

std::vector<WrittenFile> WrittenSince(const Snapshot& before, const Snapshot& after) {
  std::vector<WrittenFile> written;
  for (const auto& [path, state] : after) {
    const auto earlier = before.find(path);
    if (earlier == before.end() || !(earlier->second == state)) {
      written.push_back(WrittenFile{path, state.size});
    }
  }
  return written;
}

}  // namespace tessaly::host
