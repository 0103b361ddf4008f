/*
 * Reads files and finds out which of a watched set have changed. ReadPieces is the loop under both
 * ReadFile and StateOf, so large files pass through one small buffer. WrittenFiles keeps the first
 * StateOf of each path and compares it with a fresh one when asked.
 */
#include "files.h"

#include <algorithm>
#include <filesystem>

#include "platform/dos_file.h"

namespace tessaly::host {

// On a read error `take` may already have had some pieces, so callers must discard them when this
// returns false.
bool ReadPieces(const std::string& path, const std::function<void(std::string_view)>& take) {
  auto file = platform::DosFile::Open(path, "rb");
  if (file == nullptr) return false;
  char chunk[4096];
  while (const std::size_t got = file->Read(chunk, sizeof chunk)) take({chunk, got});
  return !file->HasError();
}

std::optional<std::string> ReadStart(const std::string& path, std::size_t limit) {
  auto file = platform::DosFile::Open(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes(limit, '\0');
  // Cuts the string to the bytes actually read, as the file may be shorter than the limit.
  bytes.resize(file->Read(bytes.data(), limit));
  if (file->HasError()) return std::nullopt;
  return bytes;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::string bytes;
  if (!ReadPieces(path, [&bytes](std::string_view piece) { bytes.append(piece); })) {
    return std::nullopt;
  }
  return bytes;
}

std::vector<std::string> FilesIn(const std::string& directory, const std::string& pattern) {
  // Only the listing uses "./"; the returned paths stay bare names.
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
  if (platform::IsDirectory(path)) return std::nullopt;
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(path, error);
  // FNV-1a over the bytes as they are read: memory stays flat whatever the
  // size of the file.
  FileState state{error ? 0 : static_cast<std::int64_t>(modified.time_since_epoch().count()), 0,
                  14695981039346656037ULL};
  const bool read = ReadPieces(path, [&state](std::string_view piece) {
    state.size += piece.size();
    for (const char byte : piece) {
      // Without the cast, a negative char would be sign-extended and disturb the upper bits of the
      // hash.
      state.hash = (state.hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
  });
  if (!read) return std::nullopt;
  return state;
}

void WrittenFiles::Watch(const std::string& path) {
  // The first state wins: watching a path again in mid-run must not hide what was already written.
  if (!before_.contains(path)) before_.emplace(path, StateOf(path));
}

std::vector<WrittenFile> WrittenFiles::Written() const {
  std::vector<WrittenFile> written;
  for (const auto& [path, before] : before_) {
    const std::optional<FileState> now = StateOf(path);
    // A file absent before counts as written, a deleted one doesn't.
    if (now && now != before) written.push_back(WrittenFile{path, now->size});
  }
  return written;
}

}  // namespace tessaly::host
