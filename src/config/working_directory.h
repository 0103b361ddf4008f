// The directory that holds the exchange files (CNCDIR.DAT, SETUP.DAT,
// SCHEDULE.DAT, MAIL.DAT). The session holds one; the operations are handed
// its path.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tessaly {

class WorkingDirectory {
 public:
  // With a trailing separator; empty until Record or Set ran (the exchange
  // files then land in the process's current directory).
  const std::string& Path() const { return m_strWorkDir; }
  // Records the current directory of `files`; the directory without the
  // separator, or an empty text when it is longer than 80 characters or
  // cannot be read.
  std::string Record(platform::FileSystem& files);
  // Makes `directory` the working directory, as an absolute path with a
  // trailing separator; false, with the path unchanged, when it is not a
  // directory of `files`, or is relative while the current directory cannot
  // be read.
  bool Set(platform::FileSystem& files, const std::string& directory);
  // The working directory as messages name it: the path, or the current
  // directory of `files` (with its separator) while none is set.
  std::string Name(platform::FileSystem& files) const;

 private:
  std::string m_strWorkDir;
};

}  // namespace tessaly
