// A file system for tests that wraps another and fails the calls it is told
// to: the first, second, ... call of a kind from now on, in whichever file
// or path it happens, as SQLite's test file system does. A test fails the
// 1st, 2nd, ... call of each kind in turn until a run meets no fault, and
// so proves that every failure path ends cleanly.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tessaly::platform {

// The kinds of call, each counted on its own. Reads and writes are those of
// the open files (GetChar and PutChar are one each), closes those that
// close a file still open.
enum class FileCall {
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kClose,
  kPathExists,
  kIsDirectory,
  kRemoveFile,
  kRenameFile,
  kFileModifiedTime,
  kFileSize,
  kListMatching,
  kCreateUniqueFile,
  kCurrentDirectory,
};

inline constexpr std::array kFileCalls = {
    FileCall::kOpen,         FileCall::kRead,          FileCall::kWrite,
    FileCall::kSeek,         FileCall::kClose,         FileCall::kPathExists,
    FileCall::kIsDirectory,  FileCall::kRemoveFile,    FileCall::kRenameFile,
    FileCall::kFileModifiedTime, FileCall::kFileSize,  FileCall::kListMatching,
    FileCall::kCreateUniqueFile, FileCall::kCurrentDirectory,
};

// "open", "read", ...: for a test's messages.
std::string_view NameOf(FileCall call);

// A failed call does nothing and answers as the system does when it
// fails: an open gives nullptr, a read no bytes (the file's error is set),
// a write false (nothing of it written, the error set), a seek false, a
// close false (the file is closed all the same), a query the answer for a
// missing file (false, 0, -1, no names, an empty text), a remove or rename
// false with nothing changed, a unique file an empty text.
class FaultyFileSystem final : public FileSystem {
 public:
  // `inner` outlives this, and this outlives the files it opened.
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  // The `nth` call of `call` from now on (1 = the next one) fails; 0 takes
  // a fault of that kind back. Counting stops after the fault.
  void FailCall(FileCall call, int nth) { until_fault_[Index(call)] = nth; }
  // True while a fault has not fired yet.
  bool FaultPending() const;
  // The calls of `call` made so far, failed ones included.
  int Calls(FileCall call) const { return calls_[Index(call)]; }

  std::unique_ptr<DosFile> Open(const std::string& path, std::string_view mode) override;
  bool PathExists(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  std::int64_t FileModifiedTime(const std::string& path) override;
  std::int64_t FileSize(const std::string& path) override;
  std::vector<std::string> ListMatching(const std::string& directory,
                                        std::string_view pattern) override;
  std::string CreateUniqueFileBeside(const std::string& target) override;
  std::string CurrentDirectory() override;


 private:
  class File;

  // Counts a call of `call`; true when it is the one to fail.
  bool Fails(FileCall call);
  static std::size_t Index(FileCall call) { return static_cast<std::size_t>(call); }

  FileSystem& inner_;
  std::array<int, kFileCalls.size()> until_fault_{};
  std::array<int, kFileCalls.size()> calls_{};
};

}  // namespace tessaly::platform
