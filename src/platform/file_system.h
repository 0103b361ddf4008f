// The files the library reads and writes, behind one interface: opening in
// the DOS file modes, the few queries and changes the system makes, and new
// files of names nobody holds. RealFileSystem is this machine's files, its
// DOS drive letters placed by a drive map; platform/faulty_file_system.h
// wraps any file system to fail its calls on request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "platform/paths.h"

namespace tessaly::platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Modes: "rb", "wb", "rb+" binary; "r", "ra" text reading; "w", "wa" text
  // writing (create or truncate; "wa" does not append). nullptr when the
  // file cannot be opened (a directory is no file) or the mode is unknown.
  virtual std::unique_ptr<DosFile> Open(const std::string& path, std::string_view mode) = 0;
  // A file or a directory.
  virtual bool PathExists(const std::string& path) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  // Files only, never a directory.
  virtual bool RemoveFile(const std::string& path) = 0;
  // Replaces a file at `to` in one step.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  // Whole seconds since the epoch; 0 when missing.
  virtual std::int64_t FileModifiedTime(const std::string& path) = 0;
  // -1 when missing.
  virtual std::int64_t FileSize(const std::string& path) = 0;
  // Names (without directory) of the files in `directory` that match the
  // DOS wildcard `pattern` ("*.NCP", '?' any one character),
  // case-insensitively as on a DOS disk, in the order the file system
  // returns them. Empty when the directory is missing.
  virtual std::vector<std::string> ListMatching(const std::string& directory,
                                                std::string_view pattern) = 0;
  // Creates an empty file of a name nobody holds in the directory of
  // `target`, as platform/unique_file.h names it, with the permissions of
  // any new file. The path in the form the caller gave, or an empty text
  // when no file could be created.
  virtual std::string CreateUniqueFileBeside(const std::string& target) = 0;
  // The process's current directory (no trailing separator); empty on
  // failure.
  virtual std::string CurrentDirectory() = 0;
};

// This machine's files. Every path goes through the drive map first.
class RealFileSystem final : public FileSystem {
 public:
  // `drives` is kept by the caller while this lives.
  explicit RealFileSystem(const DriveMap& drives) : drives_(drives) {}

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

  // Creates `path` and any missing parent directories; true when the
  // directory exists afterwards (for the simulated controller's store).
  bool MakeDirectories(const std::string& path);

 private:
  std::string Native(const std::string& path) const { return drives_.ToNativePath(path); }

  const DriveMap& drives_;
  // Counts the unique files made, so that each try takes a new name.
  unsigned long unique_files_ = 0;
};

}  // namespace tessaly::platform
