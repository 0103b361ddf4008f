#include "files.h"

#include <algorithm>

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

std::optional<FileState> StateOf(const std::string& path) {
  auto file = platform::DosFile::Open(path, "rb");
  if (file == nullptr) return std::nullopt;
  // FNV-1a over the bytes as they are read: memory stays flat whatever the
  // size of the file.
  FileState state{file->ModifiedTime(), 0, 14695981039346656037ULL};
  unsigned char chunk[4096];
  while (const std::size_t got = file->Read(chunk, sizeof chunk)) {
    state.size += got;
    for (std::size_t i = 0; i < got; ++i) state.hash = (state.hash ^ chunk[i]) * 1099511628211ULL;
  }
  if (file->HasError()) return std::nullopt;
  return state;
}

Snapshot TakeSnapshot(const std::vector<Place>& places) {
  Snapshot snapshot;
  for (const Place& place : places) {
    for (const std::string& path : FilesIn(place.directory, place.pattern)) {
      const std::optional<FileState> state = StateOf(path);
      if (!state) continue;
      // "./CNCDIR.DAT" and "CNCDIR.DAT" are one file.
      snapshot[path.starts_with("./") ? path.substr(2) : path] = *state;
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
