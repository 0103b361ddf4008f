/*
 * Reads and writes files in binary or DOS text form on top of the C library's streams, and answers
 * questions about paths through system calls. Open turns a mode string into a binary stream plus
 * two flags; Read then draws its bytes through RawGet, which undoes CR LF pairs and stops at
 * Ctrl-Z, while Write adds the CRs through WriteText. Two counters, shared by all open files, can
 * make a chosen read or write fail. Paths pass through ToNativePath before they reach the system.
 */
#include "platform/dos_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/paths.h"

namespace tessaly::platform {

namespace {

constexpr int kCtrlZ = 0x1A;

// Calls left until the injected fault; 0 when none is pending.
int g_reads_until_fault = 0;
int g_writes_until_fault = 0;

// Counts one call down and is true on the call that reaches 0: set to 3, two calls pass (3 to 2, 2
// to 1) and the third fails. The counter then stays at 0, so a fault fires once.
bool FaultFires(int& calls_left) {
  if (calls_left <= 0) return false;
  return --calls_left == 0;
}

struct ModeInfo {
  std::string_view mode;
  const char* stdio_mode;  // always binary: text translation is ours
  bool text;
  // Lets Close count a stream error as a lost write; a read error in a file opened only for
  // reading does not make Close fail.
  bool writable;
};

// A mode must equal a row's first entry exactly, so "w+" finds nothing. "wa" opens just as "w"
// does and empties an existing file; "rb+" needs the file to exist.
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
  // Copies the run before an LF, then CR LF in its place: "a\nb" goes out as "a", CR LF, "b". A CR
  // already in the data is kept, so CR LF becomes CR CR LF. On a failure the earlier pieces may
  // already be written.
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

std::optional<struct stat> StatOf(const std::string& path) {
  struct stat info {};
  if (::stat(ToNativePath(path).c_str(), &info) != 0) return std::nullopt;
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
  // The last '*' seen and the name position its run ends at. On a mismatch the run grows by one
  // character and matching resumes after the '*'. For "AAB" against "*AB", the second A fails
  // against B, the run grows to "A", and "AB" then matches.
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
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
  return p == pattern.size();
}

bool IsRegularFileIn(DIR* directory, const char* name) {
  struct stat info {};
  return ::fstatat(::dirfd(directory), name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

void InjectFileReadFault(int nth) { g_reads_until_fault = nth; }
void InjectFileWriteFault(int nth) { g_writes_until_fault = nth; }

bool FileFaultPending() { return g_reads_until_fault > 0 || g_writes_until_fault > 0; }

std::unique_ptr<DosFile> DosFile::Open(const std::string& path, std::string_view mode) {
  const ModeInfo* info = FindMode(mode);
  if (info == nullptr) return nullptr;
  std::FILE* file = std::fopen(ToNativePath(path).c_str(), info->stdio_mode);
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
  return std::unique_ptr<DosFile>(new DosFile(file, info->text, info->writable));
}

DosFile::DosFile(std::FILE* file, bool text, bool writable)
    : file_(file), text_(text), writable_(writable) {}

DosFile::~DosFile() { Close(); }

int DosFile::GetChar() {
  unsigned char byte = 0;
  return Read(&byte, 1) == 1 ? byte : kEof;
}

std::size_t DosFile::Read(void* buffer, std::size_t size) {
  // Tested before any byte is fetched, so an injected fault leaves the stream's position as it
  // was. A GetChar counts as one read, like a Read of any size.
  if (FaultFires(g_reads_until_fault)) {
    error_ = true;
    return 0;
  }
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
int DosFile::RawGet() {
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
    // The stream itself now stands after the Ctrl-Z and could deliver more; this flag is what
    // keeps later reads from going on there.
    at_end_ = true;
    return kEof;
  }
  if (byte != '\r') return byte;
  const int next = std::fgetc(file_);
  if (next == '\n') return '\n';
  // A lone CR is data; what follows it is read next time.
  if (next != EOF) std::ungetc(next, file_);
  return '\r';
}

bool DosFile::PutChar(int byte) {
  const char c = static_cast<char>(byte);
  return Write(&c, 1);
}

bool DosFile::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  // The fault is tested first, so a write chosen to fail puts nothing in the stream. True only
  // means that the C library took the bytes; a failure to flush them may not show until Close.
  const bool written = !FaultFires(g_writes_until_fault) &&
                       (text_ ? WriteText(file_, bytes, size) : WriteRaw(file_, bytes, size));
  if (!written) error_ = true;
  return written;
}

bool DosFile::Seek(long offset) {
  if (std::fseek(file_, offset, SEEK_SET) != 0) return false;
  // Bytes may lie ahead again, even after a Ctrl-Z ended the data. An earlier error stays recorded
  // in error_.
  at_end_ = false;
  return true;
}

// Counts bytes of the file, not translated characters: an LF read from a CR LF pair moves the
// offset by two.
long DosFile::Tell() const { return std::ftell(file_); }

std::int64_t DosFile::ModifiedTime() const {
  struct stat info {};
  if (::fstat(::fileno(file_), &info) != 0) return 0;
  return info.st_mtime;
}

bool DosFile::Close() {
  if (file_ == nullptr) return true;
  // A write that failed while flushing earlier buffers shows only here.
  const bool write_failed = writable_ && std::ferror(file_) != 0;
  const bool closed = std::fclose(file_) == 0;
  // fclose gives up the stream even when it fails, so the pointer is cleared in both cases and a
  // second Close cannot pass it on again.
  file_ = nullptr;
  return closed && !write_failed;
}

bool PathExists(const std::string& path) { return StatOf(path).has_value(); }

bool IsDirectory(const std::string& path) {
  const std::optional<struct stat> info = StatOf(path);
  return info && S_ISDIR(info->st_mode);
}

bool RemoveFile(const std::string& path) { return ::unlink(ToNativePath(path).c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  return std::rename(ToNativePath(from).c_str(), ToNativePath(to).c_str()) == 0;
}

std::int64_t FileModifiedTime(const std::string& path) {
  const std::optional<struct stat> info = StatOf(path);
  return info ? info->st_mtime : 0;
}

// The -1 tells a path that cannot be examined from an empty file, whose size is 0.
std::int64_t FileSize(const std::string& path) {
  const std::optional<struct stat> info = StatOf(path);
  return info ? static_cast<std::int64_t>(info->st_size) : -1;
}

// Names come without the directory and in the order the system delivers them, unsorted. A
// directory that cannot be opened gives an empty list, the same as one without matches.
std::vector<std::string> ListMatching(const std::string& directory, std::string_view pattern) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(ToNativePath(directory).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (MatchesWildcard(entry->d_name, pattern) && IsRegularFileIn(dir, entry->d_name)) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  return names;
}

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only a buffer that is too small is worth another try, with 512 bytes, then 1024 and so on;
    // after another failure the answer is empty.
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

}  // namespace tessaly::platform
