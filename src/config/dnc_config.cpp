/*
 * Copies the caller's settings into the configuration without checking them, and sets the
 * parameter file's fixed name.
 */
#include "config/dnc_config.h"

namespace tessaly {

void CDncConfig::SetupConfig(const std::string& job_dir, const std::string& program_dir,
                             const std::string& extension, int name_format, int floppy_drive,
                             int comm_type, int software_version) {
  m_strParamFile = "VOLK357.PAR";
  m_strJobDir = job_dir;
  m_strProgramDir = program_dir;
  // Expected without its dot: GetExtension adds one, so "NC" is read back as ".NC".
  m_strExtension = extension;
  m_nNameFormat = name_format;
  m_nFloppyDrive = floppy_drive;
  m_nCommType = comm_type;
  m_nSoftwareVersion = software_version;
}

}  // namespace tessaly
