#include "config/working_directory.h"

#include "platform/dos_file.h"
#include "platform/paths.h"

namespace tessaly {

std::string WorkingDirectory::Record() {
  const std::string current = platform::CurrentDirectory();
  if (current.empty()) return {};
  m_strWorkDir = current + platform::kSeparator;
  if (current.size() > 80) return {};
  return current;
}

bool WorkingDirectory::Set(const std::string& directory) {
  if (directory.empty() || !platform::IsDirectory(directory)) return false;
  std::string absolute =
      directory.front() == platform::kSeparator
          ? directory
          : platform::CurrentDirectory() + platform::kSeparator + directory;
  if (absolute.back() != platform::kSeparator) absolute += platform::kSeparator;
  m_strWorkDir = absolute;
  return true;
}

std::string WorkingDirectory::Name() const {
  return m_strWorkDir.empty() ? platform::CurrentDirectory() + platform::kSeparator : m_strWorkDir;
}

}  // namespace tessaly
