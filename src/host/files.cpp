#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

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

// Names tried for the new file before giving up: a clash is already rare.
constexpr int kNameTries = 16;

std::string SystemReason() { return std::strerror(errno); }

// A file of a fresh name beside `path`, open for writing, with its path;
// -1 (errno set) when none could be made.
int CreateBeside(const std::string& path, unsigned mode, std::string& made) {
  const std::filesystem::path target(path);
  std::random_device random;
  for (int i = 0; i < kNameTries; ++i) {
    const std::filesystem::path name = "." + target.filename().string() + "." +
                                       std::to_string(random()) + ".part";
    made = (target.has_parent_path() ? target.parent_path() / name : name).string();
    const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

std::optional<std::string> WriteWhole(const std::string& path, std::string_view text,
                                      unsigned mode) {
  std::string part;
  const int fd = CreateBeside(path, mode, part);
  if (fd < 0) return SystemReason();
  // On the disk before it replaces the old file: a crash leaves one or the other.
  std::optional<std::string> why;
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) why = SystemReason();
  if (::close(fd) != 0 && !why) why = SystemReason();
  if (!why && ::rename(part.c_str(), path.c_str()) != 0) why = SystemReason();
  if (why) ::unlink(part.c_str());
  return why;
}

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
