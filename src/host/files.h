// Files as a host reads and writes them: whole reads, a whole write that
// no planted link can divert, and what the library wrote (the files an
// export may write, each noted as it was before the library could touch
// it, and compared afterwards).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::host {

// The whole content of a file; nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);
// The first `limit` bytes of a file (all of a shorter one); nothing when it
// cannot be read.
std::optional<std::string> ReadStart(const std::string& path, std::size_t limit);
// Hands the file to `take` piece by piece; false when it cannot be read.
bool ReadPieces(const std::string& path, const std::function<void(std::string_view)>& take);

// Writes `text` as the whole of `path`, or leaves `path` as it was: the
// text goes into a new file of its own name beside it (created exclusively
// and never through a link, so that nothing planted in the directory can
// aim the write elsewhere), which is then renamed over `path`. Nothing when
// it was written; else the system's reason ("No space left on device").
// The new file gets `mode` (less the umask) from its creation on.
std::optional<std::string> WriteWhole(const std::string& path, std::string_view text,
                                      unsigned mode = 0666);

// Files of `directory` (ending in '/') that match the DOS wildcard `pattern`,
// with their paths, in name order; directories are left out.
std::vector<std::string> FilesIn(const std::string& directory, const std::string& pattern);

struct FileState {
  std::int64_t modified = 0;  // nanoseconds, so that a rewrite with the same bytes counts
  std::size_t size = 0;
  std::uint64_t hash = 0;
  bool operator==(const FileState&) const = default;
};
// Read in pieces; nothing when the file cannot be read (or is a directory).
std::optional<FileState> StateOf(const std::string& path);

struct WrittenFile {
  std::string path;
  std::size_t size = 0;
};

class WrittenFiles {
 public:
  // Notes how `path` is now, the first time it is named.
  void Watch(const std::string& path);
  // The watched files that are new or differ from how they were, in path order.
  std::vector<WrittenFile> Written() const;

 private:
  std::map<std::string, std::optional<FileState>> before_;
};

}  // namespace tessaly::host
