// Files as the system uses them: buffered streams in binary mode and in DOS
// text mode, plus the few file-system queries it needs. Every path goes
// through the drive map (platform/paths.h) before it reaches the system.
//
// Text mode: writing turns every LF into CR LF; reading turns CR LF into LF,
// keeps a lone CR, and ends the data at a Ctrl-Z byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::platform {

inline constexpr int kEof = -1;

class DosFile {
 public:
  // Modes: "rb", "wb", "rb+" binary; "r", "ra" text reading; "w", "wa" text
  // writing (create or truncate; "wa" does not append). nullptr when the file
  // cannot be opened or the mode is unknown.
  static std::unique_ptr<DosFile> Open(const std::string& path, std::string_view mode);

  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // The next byte (0 to 255) or kEof; at the end, AtEnd() turns true.
  int GetChar();
  // Up to `size` bytes; fewer at the end or on an error.
  std::size_t Read(void* buffer, std::size_t size);
  bool PutChar(int byte);
  // Writes all bytes; false when any could not be written.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Binary modes: moves to an absolute offset.
  bool Seek(long offset);
  long Tell() const;
  // The end-of-file condition: set by the read that found no more bytes.
  bool AtEnd() const { return at_end_; }
  bool HasError() const { return error_; }
  // Last modification, in whole seconds since the epoch (0 when unknown).
  std::int64_t ModifiedTime() const;
  // Flushes and closes; false when that failed. Called by the destructor.
  bool Close();

 private:
  DosFile(std::FILE* file, bool text, bool writable);
  int RawGet();

  std::FILE* file_;
  bool text_;
  bool writable_;
  bool at_end_ = false;
  bool error_ = false;
};

// Faults for tests: the `nth` read or write from now on (1 = the next) fails,
// in whichever file it happens. Counting stops after the fault.
void InjectFileReadFault(int nth);
void InjectFileWriteFault(int nth);
// True while an injected fault has not fired yet.
bool FileFaultPending();

// File-system queries, all through the drive map.
bool PathExists(const std::string& path);  // a file or a directory
bool IsDirectory(const std::string& path);
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
std::int64_t FileModifiedTime(const std::string& path);  // 0 when missing
std::int64_t FileSize(const std::string& path);          // -1 when missing
// Names (without directory) of the entries of `directory` that match the
// DOS wildcard `pattern` ("*.NCP"), case-insensitively as on a DOS disk, in
// the order the file system returns them. Empty when the directory is missing.
std::vector<std::string> ListMatching(const std::string& directory, std::string_view pattern);
// The process's current directory (no trailing separator); empty on failure.
std::string CurrentDirectory();

}  // namespace tessaly::platform
