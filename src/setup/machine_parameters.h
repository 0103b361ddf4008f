// The 444-byte machine parameter block of a .GMT file: taken from the
// controller software's machine parameter file when it can be read, built
// from inch or metric defaults otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "config/dnc_config.h"
#include "platform/file_system.h"

namespace tessaly {

inline constexpr std::size_t kMachineParameterBlockSize = 444;
using MachineParameterBlock = std::array<unsigned char, kMachineParameterBlockSize>;

// The built-in block for the record's unit ('M' metric, else inch) with the
// record's clamp type at offset 216.
MachineParameterBlock DefaultMachineParameters(char unit, char clamp_type);
// "C:\KLD7F\PERM\" followed by the parameter file name of `config`.
std::string MachineParameterFilePath(const CDncConfig& config);
// The defaults, overwritten by as many of the first 444 bytes of the machine
// parameter file in `files` as it has. A missing file is no error.
MachineParameterBlock LoadMachineParameters(platform::FileSystem& files, const CDncConfig& config,
                                            char unit, char clamp_type);
// The parameter file name up to its first '.', at most 8 characters
// ("VOLK357" for "VOLK357.PAR").
std::string MachineName(const CDncConfig& config);

}  // namespace tessaly
