/*
 * Reads files whole, in part or in pieces, and detects which watched files changed. Every read
 * opens its file through OpenToRead, which converts the path with NativePath. WrittenFiles stores
 * a StateOf fingerprint for each path at Watch and takes a fresh one in Written(), so Watch has to
 * come before the writing it should reveal.
 */
#include "files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "local_paths.h"

namespace tessaly::host {

namespace {

// The library's file for reading its bytes; none for a directory, which is
// no file to the library either.
std::optional<std::ifstream> OpenToRead(const std::string& path) {
  const std::string native = NativePath(path);
  std::error_code error;
  if (std::filesystem::is_directory(native, error)) return std::nullopt;
  std::ifstream file(native, std::ios::binary);
  if (!file.is_open()) return std::nullopt;
  return file;
}

// The bytes read into `buffer`, up to `size`; false when reading failed.
bool ReadSome(std::ifstream& file, char* buffer, std::size_t size, std::size_t& got) {
  file.read(buffer, static_cast<std::streamsize>(size));
  got = static_cast<std::size_t>(file.gcount());
  // A short read at the end of the file sets failbit as well as eofbit, so only bad() tells a real
  // error from the end.
  return !file.bad();
}

}  // namespace

bool ReadPieces(const std::string& path, const std::function<void(std::string_view)>& take) {
  std::optional<std::ifstream> file = OpenToRead(path);
  if (!file) return false;
  char chunk[4096];
  // A file of 5000 bytes arrives as 4096, then 904, then a read of 0 that ends the loop.
  std::size_t got = 0;
  while (ReadSome(*file, chunk, sizeof chunk, got) && got > 0) take({chunk, got});
  return !file->bad();
}

std::optional<std::string> ReadStart(const std::string& path, std::size_t limit) {
  std::optional<std::ifstream> file = OpenToRead(path);
  if (!file) return std::nullopt;
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  if (!ReadSome(*file, bytes.data(), limit, got)) return std::nullopt;
  bytes.resize(got);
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
  // Only the listing uses "./"; the paths returned keep the empty prefix, so they stay bare names.
  const std::string listed = directory.empty() ? "./" : directory;
  std::vector<std::string> paths;
  for (const std::string& name : ListMatching(listed, pattern)) {
    paths.push_back(directory + name);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::optional<FileState> StateOf(const std::string& path) {
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(NativePath(path), error);
  // FNV-1a over the bytes as they are read: memory stays flat whatever the
  // size of the file.
  FileState state{error ? 0 : static_cast<std::int64_t>(modified.time_since_epoch().count()), 0,
                  14695981039346656037ULL};
  const bool read = ReadPieces(path, [&state](std::string_view piece) {
    state.size += piece.size();
    for (const char byte : piece) {
      // Without the unsigned cast, a byte from 0x80 up could be sign-extended and flip the upper
      // bits of the hash.
      state.hash = (state.hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
  });
  if (!read) return std::nullopt;
  return state;
}

void WrittenFiles::Watch(const std::string& path) {
  // The test comes first because emplace's argument would read and hash the whole file even for a
  // path already noted.
  if (!before_.contains(path)) before_.emplace(path, StateOf(path));
}

std::vector<WrittenFile> WrittenFiles::Written() const {
  std::vector<WrittenFile> written;
  for (const auto& [path, before] : before_) {
    const std::optional<FileState> now = StateOf(path);
    // A file that was absent before has an empty `before`, which differs from any state; one that
    // is gone now is not listed.
    if (now && now != before) written.push_back(WrittenFile{path, now->size});
  }
  return written;
}

}  // namespace tessaly::host
