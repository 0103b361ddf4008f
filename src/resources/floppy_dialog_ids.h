// Template and control ids of the two floppy copy dialogs.
#pragma once

namespace tessaly::resources {

inline constexpr int kToFloppyTemplateId = 141;
inline constexpr int kFromFloppyTemplateId = 142;

// Copy to floppy: the three boxes along the bottom edge.
inline constexpr int kIdFloppyStatus = 1060;
inline constexpr int kIdFloppySource = 1061;
inline constexpr int kIdFloppyTarget = 1062;

// Copy from floppy.
inline constexpr int kIdFloppyDrive = 1063;
inline constexpr int kIdFloppyFiles = 1064;
inline constexpr int kIdFloppyTransferStatus = 1065;

}  // namespace tessaly::resources
