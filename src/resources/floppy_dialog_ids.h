// Template and control ids of the two floppy copy dialogs.
#pragma once

#include "tessalydnc_ids.h"

namespace tessaly::resources {

inline constexpr int kToFloppyTemplateId = DNC_TEMPLATE_TO_FLOPPY;
inline constexpr int kFromFloppyTemplateId = DNC_TEMPLATE_FROM_FLOPPY;

// Copy to floppy: the three boxes along the bottom edge.
inline constexpr int kIdFloppyStatus = DNC_ID_FLOPPY_STATUS;
inline constexpr int kIdFloppySource = DNC_ID_FLOPPY_SOURCE;
inline constexpr int kIdFloppyTarget = DNC_ID_FLOPPY_TARGET;

// Copy from floppy.
inline constexpr int kIdFloppyDrive = DNC_ID_FLOPPY_DRIVE;
inline constexpr int kIdFloppyFiles = DNC_ID_FLOPPY_FILES;
inline constexpr int kIdFloppyTransferStatus = DNC_ID_FLOPPY_TRANSFER_STATUS;

}  // namespace tessaly::resources
