/*
 * Implements the file system on the real disk: files are C library streams wrapped in StdioFile,
 * and path queries are direct system calls. Open looks up the mode, opens the stream in binary and
 * hands its flags to the StdioFile, which translates line ends and Ctrl-Z itself in Read and
 * Write. Paths are turned by Native into the form the system gets, while callers keep their own
 * form. Failures come back as return values: a null pointer, false, 0, -1 or an empty result.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/unique_file.h"

namespace tessaly::platform {

namespace {

constexpr int kCtrlZ = 0x1A;
constexpr int kUniqueFileAttempts = 100;

struct ModeInfo {
  std::string_view mode;
  const char* stdio_mode;  // always binary: text translation is ours
  bool text;
  bool writable;
};

// The second column keeps the "b" even for text modes, as RawGet and WriteText do the translation
// and Tell must count the file's real bytes.
constexpr ModeInfo kModes[] = {
    {"rb", "rb", false, false}, {"wb", "wb", false, true}, {"rb+", "rb+", false, true},
    {"r", "rb", true, false},   {"ra", "rb", true, false}, {"w", "wb", true, true},
    {"wa", "wb", true, true},
};

const ModeInfo* FindMode(std::string_view mode) {
  for (const ModeInfo& info : kModes) {
    if (info.mode == mode) return &info;
  }
  return nullptr;
}

bool WriteRaw(std::FILE* file, const char* bytes, std::size_t size) {
  return std::fwrite(bytes, 1, size, file) == size;
}

// Every LF reaches the file as CR LF.
bool WriteText(std::FILE* file, const char* bytes, std::size_t size) {
  // A run may be empty: for "\n\n" two runs of 0 bytes are written, which succeed, each followed
  // by CR LF. When no LF is left, the run takes the whole rest, size becomes 0 and the loop ends.
  while (size > 0) {
    const void* found = std::memchr(bytes, '\n', size);
    const std::size_t run =
        found == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
    if (!WriteRaw(file, bytes, run)) return false;
    bytes += run;
    size -= run;
    if (size > 0) {
      if (!WriteRaw(file, "\r\n", 2)) return false;
      ++bytes;
      --size;
    }
  }
  return true;
}

// A file of the C library's streams, opened binary whatever its mode: the
// text translation is done here.
class StdioFile final : public DosFile {
 public:
  StdioFile(std::FILE* file, const ModeInfo& mode)
      : file_(file), text_(mode.text), writable_(mode.writable) {}
  // Closes a file still open but drops the result, so a caller that must know whether its data was
  // written has to call Close itself.
  ~StdioFile() override { StdioFile::Close(); }

  std::size_t Read(void* buffer, std::size_t size) override;
  using DosFile::Write;
  bool Write(const void* data, std::size_t size) override;
  bool Seek(long offset) override;
  long Tell() const override { return std::ftell(file_); }
  bool AtEnd() const override { return at_end_; }
  bool HasError() const override { return error_; }
  std::int64_t ModifiedTime() const override;
  bool Close() override;

 private:
  int RawGet();

  std::FILE* file_;
  bool text_;
  bool writable_;
  // Kept apart from the stream's own end-of-file state because a Ctrl-Z ends the data while the
  // stream still has bytes.
  bool at_end_ = false;
  bool error_ = false;
};

// A short count means the end or an error, told apart by AtEnd and HasError. Asking for 10 bytes
// of a text file holding "ab" CR LF gives 3 and sets the end; asking for exactly 3 leaves AtEnd
// false until the next read.
std::size_t StdioFile::Read(void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t count = 0;
  for (; count < size; ++count) {
    const int byte = RawGet();
    if (byte == kEof) break;
    bytes[count] = static_cast<unsigned char>(byte);
  }
  return count;
}

// One byte of data, after the text translation; kEof at the end or on an
// error. A Ctrl-Z in text mode ends the data for good.
int StdioFile::RawGet() {
  if (at_end_) return kEof;
  const int byte = std::fgetc(file_);
  if (byte == EOF) {
    if (std::ferror(file_)) {
      error_ = true;
    } else {
      at_end_ = true;
    }
    return kEof;
  }
  if (!text_) return byte;
  if (byte == kCtrlZ) {
    at_end_ = true;
    return kEof;
  }
  if (byte != '\r') return byte;
  // Looks one byte ahead, which is as much as ungetc is sure to take back. For CR CR LF the first
  // call returns CR and puts the second back; the next call then sees CR LF and returns LF.
  const int next = std::fgetc(file_);
  if (next == '\n') return '\n';
  // A lone CR is data; what follows it is read next time.
  if (next != EOF) std::ungetc(next, file_);
  return '\r';
}

// In "rb+" the C library needs a Seek between a read and a following write, and between a write
// and a following read.
bool StdioFile::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  const bool written = text_ ? WriteText(file_, bytes, size) : WriteRaw(file_, bytes, size);
  if (!written) error_ = true;
  return written;
}

bool StdioFile::Seek(long offset) {
  if (std::fseek(file_, offset, SEEK_SET) != 0) return false;
  at_end_ = false;
  return true;
}

std::int64_t StdioFile::ModifiedTime() const {
  struct stat info {};
  if (::fstat(::fileno(file_), &info) != 0) return 0;
  return info.st_mtime;
}

bool StdioFile::Close() {
  if (file_ == nullptr) return true;
  // A write that failed while flushing earlier buffers shows only here.
  const bool write_failed = writable_ && std::ferror(file_) != 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed && !write_failed;
}

// Follows symbolic links, so a link whose target is gone counts as missing. Other failures, such
// as a parent directory that may not be searched, look the same to the caller.
std::optional<struct stat> StatOf(const std::string& native) {
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) return std::nullopt;
  return info;
}

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesOne(char pattern_char, char name_char) {
  return pattern_char == '?' || FoldCase(pattern_char) == FoldCase(name_char);
}

// DOS matching of '*' (any run) and '?' (any one character), letters
// compared without case as on a DOS disk.
bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  // Remembers only the last '*', since an earlier one never needs to grow once a later one is
  // reached. In "A*C" against "ABCC" the run grows from "" to "B", fails when a C is left over,
  // and grows to "BC" before the last C matches.
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && MatchesOne(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Only '*' can stand for nothing, so a '?' or a letter left over once the name is used up means
  // no match.
  return p == pattern.size();
}

// Looks the name up relative to the open directory, so no path has to be joined. A link to a
// regular file passes; directories, "." and ".." among them, do not.
bool IsRegularFileIn(DIR* directory, const char* name) {
  struct stat info {};
  return ::fstatat(::dirfd(directory), name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::unique_ptr<DosFile> RealFileSystem::Open(const std::string& path, std::string_view mode) {
  const ModeInfo* info = FindMode(mode);
  if (info == nullptr) return nullptr;
  std::FILE* file = std::fopen(Native(path).c_str(), info->stdio_mode);
  if (file == nullptr) return nullptr;
  // A directory is no file to a DOS program, although Linux lets fopen open it.
  struct stat stat_info {};
  if (::fstat(::fileno(file), &stat_info) != 0 || S_ISDIR(stat_info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  // A stream that has sought once knows its offset; without it the C
  // library asks the system at every Tell (once a block of a transfer).
  std::fseek(file, 0, SEEK_CUR);
  return std::make_unique<StdioFile>(file, *info);
}

bool RealFileSystem::PathExists(const std::string& path) {
  return StatOf(Native(path)).has_value();
}

bool RealFileSystem::IsDirectory(const std::string& path) {
  const std::optional<struct stat> info = StatOf(Native(path));
  return info && S_ISDIR(info->st_mode);
}

bool RealFileSystem::RemoveFile(const std::string& path) {
  return ::unlink(Native(path).c_str()) == 0;
}

// An existing file at the new name is replaced in one step, and a move to another mounted file
// system fails instead of copying.
bool RealFileSystem::RenameFile(const std::string& from, const std::string& to) {
  return std::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

std::int64_t RealFileSystem::FileModifiedTime(const std::string& path) {
  const std::optional<struct stat> info = StatOf(Native(path));
  return info ? info->st_mtime : 0;
}

std::int64_t RealFileSystem::FileSize(const std::string& path) {
  const std::optional<struct stat> info = StatOf(Native(path));
  return info ? static_cast<std::int64_t>(info->st_size) : -1;
}

std::vector<std::string> RealFileSystem::ListMatching(const std::string& directory,
                                                      std::string_view pattern) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(Native(directory).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (MatchesWildcard(entry->d_name, pattern) && IsRegularFileIn(dir, entry->d_name)) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  return names;
}

std::string RealFileSystem::CreateUniqueFileBeside(const std::string& target) {
  const long pid = ::getpid();
  for (int attempt = 0; attempt < kUniqueFileAttempts; ++attempt) {
    // The counter goes up with each attempt and is not reset here, so a name that was taken is not
    // tried again in the next round.
    const std::string path = UniqueFilePath(target, pid, ++unique_files_);
    // O_EXCL makes the test for an existing file and its creation one step, so two processes
    // cannot both get the same name.
    const int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      // The empty file stays behind to hold the name; the caller has to fill, rename or remove it.
      // The path is returned as formed from the target, before Native, so that it can be given to
      // the other methods.
      return path;
    }
    // Only a taken name can be cured by another one. A missing or read-only directory would refuse
    // each attempt alike.
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string RealFileSystem::CurrentDirectory() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  // Cuts off the unused zero bytes, which would otherwise count as part of the string.
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

bool RealFileSystem::MakeDirectories(const std::string& path) {
  const std::string native = Native(path);
  // Makes the parents from the top down: for "a/b/c" first "a", then "a/b". The search starts at 1
  // so that a leading '/' does not yield an empty name. Results are ignored because a parent often
  // exists already; one that is really missing makes the last mkdir fail.
  for (std::size_t end = native.find('/', 1); end != std::string::npos;
       end = native.find('/', end + 1)) {
    ::mkdir(native.substr(0, end).c_str(), 0777);
  }
  if (::mkdir(native.c_str(), 0777) != 0 && errno != EEXIST) return false;
  // EEXIST is also what mkdir reports when a plain file has the name, so this test decides.
  return IsDirectory(native);
}

}  // namespace tessaly::platform
