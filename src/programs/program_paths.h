// Where part program files and the CNC directory file lie. Paths are plain
// concatenations in DOS form; the file layer places drive letters through
// the drive map.
#pragma once

#include <string>
#include <string_view>

#include "config/dnc_config.h"

namespace tessaly {

// Every part program file on a floppy carries this extension.
inline constexpr std::string_view kFloppyExtension = ".NCP";

// The part program directory of `config`, the name and its dotted extension
// (nothing when none is configured).
std::string PcProgramPath(const CDncConfig& config, std::string_view name);
// "A:\" for drive index 0, "B:\" for any other index.
std::string FloppyRoot(int drive_index);
// The floppy root, the name and ".NCP".
std::string FloppyProgramPath(int drive_index, std::string_view name);
// The working directory and "CNCDIR.DAT".
std::string CncDirectoryPath(const std::string& work_dir);

}  // namespace tessaly
