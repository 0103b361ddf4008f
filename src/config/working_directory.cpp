/*
 * Keeps the working directory with a trailing separator, so that a file name can be appended
 * directly.
 */
#include "config/working_directory.h"

#include "platform/paths.h"

namespace tessaly {

std::string WorkingDirectory::Record(platform::FileSystem& files) {
  const std::string current = files.CurrentDirectory();
  if (current.empty()) return {};
  // Stored before the length test: with 81 characters the caller gets an empty text, yet Path
  // already names the new directory.
  m_strWorkDir = current + platform::kSeparator;
  if (current.size() > 80) return {};
  return current;
}

bool WorkingDirectory::Set(platform::FileSystem& files, const std::string& directory) {
  if (directory.empty() || !files.IsDirectory(directory)) return false;
  std::string absolute = directory;
  if (directory.front() != platform::kSeparator) {
    const std::string current = files.CurrentDirectory();
    if (current.empty()) return false;
    // With / as separator, "jobs" under "/home/dnc" ends up as "/home/dnc/jobs/".
    absolute = current + platform::kSeparator + directory;
  }
  if (absolute.back() != platform::kSeparator) absolute += platform::kSeparator;
  m_strWorkDir = absolute;
  return true;
}

std::string WorkingDirectory::Name(platform::FileSystem& files) const {
  return m_strWorkDir.empty() ? files.CurrentDirectory() + platform::kSeparator : m_strWorkDir;
}

}  // namespace tessaly
