// The library's configuration, filled by SetupConfig. The session holds the
// one the exports use; whatever reads it below is handed it.
#pragma once

#include <string>

namespace tessaly {

class CDncConfig {
 public:
  void SetupConfig(const std::string& job_dir, const std::string& program_dir,
                   const std::string& extension, int name_format, int floppy_drive, int comm_type,
                   int software_version);

  std::string GetJobDir() const { return m_strJobDir; }
  std::string GetProgramDir() const { return m_strProgramDir; }
  // "." and the extension, or empty when none is configured.
  std::string GetExtension() const { return m_strExtension.empty() ? "" : "." + m_strExtension; }
  std::string GetGmtExtension() const { return ".GMT"; }
  std::string GetParamFileName() const { return m_strParamFile; }
  int GetNameFormat() const { return m_nNameFormat; }
  int GetCommType() const { return m_nCommType; }
  int GetSoftwareVersion() const { return m_nSoftwareVersion; }
  // Communication types 0 and 1 transfer part programs and send job schedules.
  bool TransfersPrograms() const { return m_nCommType == 0 || m_nCommType == 1; }

  std::string m_strJobDir;
  std::string m_strProgramDir;
  std::string m_strExtension;
  std::string m_strParamFile;
  int m_nNameFormat = -1;
  int m_nFloppyDrive = 0;
  int m_nCommType = 0;
  int m_nSoftwareVersion = 0;
};

}  // namespace tessaly
