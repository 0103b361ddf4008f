#include "platform/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessaly::platform {

namespace {

// Rounds of linking our lock into place and clearing a stale one away; a
// lock that changes under us more often is another opener's at this moment.
constexpr int kRounds = 4;

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

FileId IdOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// The file a name leads to now, without following a symbolic link.
std::optional<FileId> IdAt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return IdOf(info);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Resolved(const std::string& device) {
  std::array<char, PATH_MAX> real{};
  return ::realpath(device.c_str(), real.data()) != nullptr ? std::string(real.data()) : device;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsAlive(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// What a lock file in place says.
struct Finding {
  enum class Kind { kGone, kUnknown, kLive, kStale };
  Kind kind = Kind::kGone;
  long pid = 0;
  std::string why;  // for kUnknown, follows the file's path
};

// A lock file found in place, opened to be read: never through a symbolic
// link, never waiting on a FIFO.
class FoundLock {
 public:
  explicit FoundLock(const std::string& path)
      : path_(path),
        fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)),
        open_error_(fd_ < 0 ? errno : 0) {}
  ~FoundLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the flock too
  }
  FoundLock(const FoundLock&) = delete;
  FoundLock& operator=(const FoundLock&) = delete;

  Finding Read();
  FileId Id() const { return id_; }

  enum class Removal { kDone, kBusy, kRefused };
  // Removes the file, only if its name still leads to it. Every remover
  // holds the file's flock, so two openers that judged one file stale
  // never remove a lock linked in its place after it.
  Removal RemoveIfStillThere();

 private:
  std::optional<std::string> Text() const;

  const std::string& path_;
  int fd_;
  int open_error_;
  FileId id_;
};

Finding FoundLock::Read() {
  using Kind = Finding::Kind;
  if (fd_ < 0) {
    if (open_error_ == ENOENT) return {};
    if (open_error_ == ELOOP) return {Kind::kUnknown, 0, " is not a regular file"};
    return {Kind::kUnknown, 0, std::string(": ") + std::strerror(open_error_)};
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return {Kind::kUnknown, 0, std::string(": ") + std::strerror(errno)};
  }
  id_ = IdOf(info);
  if (!S_ISREG(info.st_mode)) return {Kind::kUnknown, 0, " is not a regular file"};
  const std::optional<std::string> text = Text();
  const std::optional<long> pid = text ? ParseLockPid(*text) : std::nullopt;
  if (!pid) return {Kind::kStale, 0, {}};
  return {IsAlive(*pid) ? Kind::kLive : Kind::kStale, *pid, {}};
}

// The file's text; nothing for a text too long to name a process.
std::optional<std::string> FoundLock::Text() const {
  std::array<char, 64> text{};
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd_, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == text.size()) return std::nullopt;
  return std::string(text.data(), got);
}

FoundLock::Removal FoundLock::RemoveIfStillThere() {
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return Removal::kBusy;
  if (IdAt(path_) != id_) return Removal::kDone;  // already gone, or replaced
  return ::unlink(path_.c_str()) == 0 || errno == ENOENT ? Removal::kDone : Removal::kRefused;
}

// A file holding this process's id beside the lock, to be linked into place
// in one step; it goes when this does.
class OwnFile {
 public:
  explicit OwnFile(const std::string& directory);
  ~OwnFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  OwnFile(const OwnFile&) = delete;
  OwnFile& operator=(const OwnFile&) = delete;

  // False when the directory takes no file from us.
  explicit operator bool() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  FileId Id() const { return id_; }

 private:
  std::string path_;
  FileId id_;
};

OwnFile::OwnFile(const std::string& directory) : path_(directory + "/LTMP.XXXXXX") {
  const int fd = ::mkstemp(path_.data());
  if (fd < 0) {
    path_.clear();
    return;
  }
  std::array<char, 16> text{};
  const int length =
      std::snprintf(text.data(), text.size(), "%10ld\n", static_cast<long>(::getpid()));
  struct stat info {};
  const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, text.data(), length) == length &&
                       ::fstat(fd, &info) == 0;
  ::close(fd);
  id_ = IdOf(info);
  if (!written) {
    ::unlink(path_.c_str());
    path_.clear();
  }
}

enum class Step { kAgain, kRefused, kGiveUp };

std::string TakenAtOnce(const std::string& path) {
  return "being taken by another process at this moment (lock file " + path + ")";
}

// Meets the lock file that kept ours out: a live or unknown holder refuses,
// a stale lock is cleared away for another round.
Step Confront(const std::string& path, std::string& error) {
  FoundLock found(path);
  const Finding finding = found.Read();
  switch (finding.kind) {
    case Finding::Kind::kGone:
      return Step::kAgain;
    case Finding::Kind::kLive:
      error = "held by process " + std::to_string(finding.pid) + " (lock file " + path + ")";
      return Step::kRefused;
    case Finding::Kind::kUnknown:
      error = "held by someone unknown (lock file " + path + finding.why + ")";
      return Step::kRefused;
    case Finding::Kind::kStale:
      break;
  }
  switch (found.RemoveIfStillThere()) {
    case FoundLock::Removal::kDone:
      return Step::kAgain;
    case FoundLock::Removal::kBusy:
      error = TakenAtOnce(path);
      return Step::kRefused;
    case FoundLock::Removal::kRefused:
      break;
  }
  return Step::kGiveUp;
}

}  // namespace

std::string LockDirectory() {
  if (const char* set = std::getenv("TESSALY_LOCK_DIR"); set != nullptr && *set != '\0') {
    return set;
  }
  return IsDirectory("/run/lock") ? "/run/lock" : "/var/lock";
}

std::string LockFileName(const std::string& device) {
  std::string name = Resolved(device);
  constexpr std::string_view kDev = "/dev/";
  if (name.starts_with(kDev)) name.erase(0, kDev.size());
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return "LCK.." + name;
}

std::optional<long> ParseLockPid(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
  if (first >= last) return std::nullopt;
  long pid = 0;
  for (auto at = first; at != last; ++at) {
    if (*at < '0' || *at > '9') return std::nullopt;
    pid = pid * 10 + (*at - '0');
    if (pid > kLargestPid) return std::nullopt;
  }
  if (pid < 1) return std::nullopt;
  return pid;
}

std::optional<UucpLock> UucpLock::Take(const std::string& device, std::string& error) {
  const std::string directory = LockDirectory();
  const OwnFile own(directory);
  // A lock that cannot be written or linked into place (a file system
  // without hard links, a stale lock that is not ours to remove) leaves the
  // port to its exclusive open alone.
  if (!own) return UucpLock();
  const std::string path = directory + "/" + LockFileName(device);
  for (int round = 0; round < kRounds; ++round) {
    if (::link(own.path().c_str(), path.c_str()) == 0) {
      // Looked at again once in place: it counts only while the name leads
      // to our file.
      if (IdAt(path) == own.Id()) return UucpLock(path, own.Id().device, own.Id().inode);
      continue;
    }
    if (errno != EEXIST) return UucpLock();
    switch (Confront(path, error)) {
      case Step::kAgain:
        continue;
      case Step::kRefused:
        return std::nullopt;
      case Step::kGiveUp:
        return UucpLock();
    }
  }
  error = TakenAtOnce(path);
  return std::nullopt;
}

// Removes the lock file only while it is this lock's file and names this
// process: a child forked from the holder, or a lock taken over after ours
// was judged stale, keeps its file.
void UucpLock::Release() {
  if (path_.empty()) return;
  FoundLock found(path_);
  const Finding finding = found.Read();
  if (found.Id() == FileId{device_, inode_} && finding.kind == Finding::Kind::kLive &&
      finding.pid == static_cast<long>(::getpid())) {
    found.RemoveIfStillThere();
  }
  path_.clear();
}

UucpLock::~UucpLock() { Release(); }

UucpLock::UucpLock(UucpLock&& other) noexcept
    : path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {
  other.path_.clear();
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::move(other.path_);
    device_ = other.device_;
    inode_ = other.inode_;
    other.path_.clear();
  }
  return *this;
}

}  // namespace tessaly::platform
