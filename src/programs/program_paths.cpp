/*
 * Joins directory, name and extension as they are and adds no separator, so a directory passed in
 * must end in one: "C:\DNC\" gives "C:\DNC\CNCDIR.DAT".
 */
#include "programs/program_paths.h"

namespace tessaly {

std::string PcProgramPath(const CDncConfig& config, std::string_view name) {
  return config.GetProgramDir() + std::string(name) + config.GetExtension();
}

std::string FloppyRoot(int drive_index) { return drive_index == 0 ? "A:\\" : "B:\\"; }

std::string FloppyProgramPath(int drive_index, std::string_view name) {
  return FloppyRoot(drive_index) + std::string(name) + std::string(kFloppyExtension);
}

std::string CncDirectoryPath(const std::string& work_dir) { return work_dir + "CNCDIR.DAT"; }

}  // namespace tessaly
