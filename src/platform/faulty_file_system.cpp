/*
 * Passes file system calls on to an inner file system, except for those picked to fail. Each
 * operation first asks Fails, which counts the call under its kind and says whether its turn to
 * fail has come; otherwise the inner object does the work. Open wraps the inner file in a File
 * that refers back to this object, so reads, writes, seeks and closes of different files share the
 * same counters.
 */
#include "platform/faulty_file_system.h"

#include <algorithm>

namespace tessaly::platform {

// An open file of the inner file system whose calls go through the faults.
class FaultyFileSystem::File final : public DosFile {
 public:
  File(FaultyFileSystem& faults, std::unique_ptr<DosFile> inner)
      : faults_(faults), inner_(std::move(inner)) {}
  // Named with its class because a destructor does not dispatch to further overrides. A file
  // dropped while still open thus counts as one close.
  ~File() override { File::Close(); }

  std::size_t Read(void* buffer, std::size_t size) override {
    if (!faults_.Fails(FileCall::kRead)) return inner_->Read(buffer, size);
    // The inner file never saw the failed call, so the error is kept here and HasError joins it
    // with the inner file's own.
    error_ = true;
    return 0;
  }
  using DosFile::Write;
  bool Write(const void* data, std::size_t size) override {
    if (!faults_.Fails(FileCall::kWrite)) return inner_->Write(data, size);
    error_ = true;
    return false;
  }
  bool Seek(long offset) override {
    return !faults_.Fails(FileCall::kSeek) && inner_->Seek(offset);
  }
  long Tell() const override { return inner_->Tell(); }
  bool AtEnd() const override { return inner_->AtEnd(); }
  bool HasError() const override { return error_ || inner_->HasError(); }
  std::int64_t ModifiedTime() const override { return inner_->ModifiedTime(); }
  bool Close() override {
    if (closed_) return true;
    // Set before the call is counted, so that closing again neither counts nor uses up a fault.
    closed_ = true;
    const bool failed = faults_.Fails(FileCall::kClose);
    // The inner file is closed first, whatever the fault says; with the operands the other way
    // round a fault would leave it open.
    return inner_->Close() && !failed;
  }

 private:
  FaultyFileSystem& faults_;
  std::unique_ptr<DosFile> inner_;
  bool error_ = false;
  bool closed_ = false;
};

std::string_view NameOf(FileCall call) {
  // Without a default case, a compiler that checks switches over enums can point out a kind that
  // was added but not named here.
  switch (call) {
    case FileCall::kOpen: return "open";
    case FileCall::kRead: return "read";
    case FileCall::kWrite: return "write";
    case FileCall::kSeek: return "seek";
    case FileCall::kClose: return "close";
    case FileCall::kPathExists: return "exists";
    case FileCall::kIsDirectory: return "directory test";
    case FileCall::kRemoveFile: return "remove";
    case FileCall::kRenameFile: return "rename";
    case FileCall::kFileModifiedTime: return "modification time";
    case FileCall::kFileSize: return "size";
    case FileCall::kListMatching: return "listing";
    case FileCall::kCreateUniqueFile: return "unique file";
    case FileCall::kCurrentDirectory: return "current directory";
  }
  return "";
}

bool FaultyFileSystem::FaultPending() const {
  return std::any_of(until_fault_.begin(), until_fault_.end(), [](int left) { return left > 0; });
}

// With 2 set, the next call leaves 1 and passes, and the one after reaches 0 and fails. The total
// goes up even when no fault is set, so a count includes calls that pass and calls that fail.
bool FaultyFileSystem::Fails(FileCall call) {
  ++calls_[Index(call)];
  int& left = until_fault_[Index(call)];
  if (left <= 0) return false;
  return --left == 0;
}

std::unique_ptr<DosFile> FaultyFileSystem::Open(const std::string& path, std::string_view mode) {
  // Fails comes before the inner call, so a failed open with a writing mode neither creates nor
  // empties a file.
  if (Fails(FileCall::kOpen)) return nullptr;
  std::unique_ptr<DosFile> file = inner_.Open(path, mode);
  if (file == nullptr) return nullptr;
  return std::make_unique<File>(*this, std::move(file));
}

bool FaultyFileSystem::PathExists(const std::string& path) {
  return !Fails(FileCall::kPathExists) && inner_.PathExists(path);
}

bool FaultyFileSystem::IsDirectory(const std::string& path) {
  return !Fails(FileCall::kIsDirectory) && inner_.IsDirectory(path);
}

bool FaultyFileSystem::RemoveFile(const std::string& path) {
  return !Fails(FileCall::kRemoveFile) && inner_.RemoveFile(path);
}

bool FaultyFileSystem::RenameFile(const std::string& from, const std::string& to) {
  return !Fails(FileCall::kRenameFile) && inner_.RenameFile(from, to);
}

std::int64_t FaultyFileSystem::FileModifiedTime(const std::string& path) {
  return Fails(FileCall::kFileModifiedTime) ? 0 : inner_.FileModifiedTime(path);
}

std::int64_t FaultyFileSystem::FileSize(const std::string& path) {
  return Fails(FileCall::kFileSize) ? -1 : inner_.FileSize(path);
}

std::vector<std::string> FaultyFileSystem::ListMatching(const std::string& directory,
                                                        std::string_view pattern) {
  if (Fails(FileCall::kListMatching)) return {};
  return inner_.ListMatching(directory, pattern);
}

std::string FaultyFileSystem::CreateUniqueFileBeside(const std::string& target) {
  return Fails(FileCall::kCreateUniqueFile) ? std::string() : inner_.CreateUniqueFileBeside(target);
}

std::string FaultyFileSystem::CurrentDirectory() {
  return Fails(FileCall::kCurrentDirectory) ? std::string() : inner_.CurrentDirectory();
}

}  // namespace tessaly::platform
