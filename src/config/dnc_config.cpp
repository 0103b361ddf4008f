#include "config/dnc_config.h"

#include "platform/dos_file.h"
#include "platform/paths.h"

namespace tessaly {

std::string g_szWorkDir;

void CDncConfig::SetupConfig(const std::string& job_dir, const std::string& program_dir,
                             const std::string& extension, int name_format, int floppy_drive,
                             int comm_type, int software_version) {
  m_strParamFile = "VOLK357.PAR";
  m_strJobDir = job_dir;
  m_strProgramDir = program_dir;
  m_strExtension = extension;
  m_nNameFormat = name_format;
  m_nFloppyDrive = floppy_drive;
  m_nCommType = comm_type;
  m_nSoftwareVersion = software_version;
}

CDncConfig& TheConfig() {
  static CDncConfig config;
  return config;
}

std::string RecordWorkingDirectory() {
  const std::string current = platform::CurrentDirectory();
  if (current.empty()) return {};
  g_szWorkDir = current + platform::kSeparator;
  if (current.size() > 80) return {};
  return current;
}

bool SetWorkingDirectory(const std::string& directory) {
  if (directory.empty() || !platform::IsDirectory(directory)) return false;
  std::string absolute =
      directory.front() == platform::kSeparator
          ? directory
          : platform::CurrentDirectory() + platform::kSeparator + directory;
  if (absolute.back() != platform::kSeparator) absolute += platform::kSeparator;
  g_szWorkDir = absolute;
  return true;
}

std::string WorkingDirectoryName() {
  return g_szWorkDir.empty() ? platform::CurrentDirectory() + platform::kSeparator : g_szWorkDir;
}

}  // namespace tessaly
