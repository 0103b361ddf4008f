// Template and control ids of the setup editor.
#pragma once

#include "tessalydnc_ids.h"

namespace tessaly::resources {

// Gives the setup editor's dialog template and its controls typed int constants in
// tessaly::resources, so that code can use them in place of the DNC_ names. The values come from
// tessalydnc_ids.h, and a number is changed there, not here. The names are compile-time constants,
// and inline lets several source files include this header and share one definition.
inline constexpr int kEditSetupTemplateId = DNC_TEMPLATE_SETUP_EDITOR;

inline constexpr int kIdCustomerName = DNC_ID_SETUP_CUSTOMER;
inline constexpr int kIdProgrammerName = DNC_ID_SETUP_PROGRAMMER;
inline constexpr int kIdPartName = DNC_ID_SETUP_PART;
inline constexpr int kIdProgramName = DNC_ID_SETUP_PROGRAM;
inline constexpr int kIdDueDate = DNC_ID_SETUP_DUE_DATE;
inline constexpr int kIdNextOperation = DNC_ID_SETUP_NEXT_OPERATION;
// Nothing here ties the four clamp ids to consecutive values, so code has to name each one and not
// count up from the first.
inline constexpr int kIdClampPosition1 = DNC_ID_SETUP_CLAMP_1;
inline constexpr int kIdClampPosition2 = DNC_ID_SETUP_CLAMP_2;
inline constexpr int kIdClampPosition3 = DNC_ID_SETUP_CLAMP_3;
inline constexpr int kIdClampPosition4 = DNC_ID_SETUP_CLAMP_4;
inline constexpr int kIdClampType = DNC_ID_SETUP_CLAMP_TYPE;
inline constexpr int kIdSizeX = DNC_ID_SETUP_SIZE_X;
inline constexpr int kIdSizeY = DNC_ID_SETUP_SIZE_Y;
inline constexpr int kIdThickness = DNC_ID_SETUP_THICKNESS;
inline constexpr int kIdMaterialType = DNC_ID_SETUP_MATERIAL;
inline constexpr int kIdComments = DNC_ID_SETUP_COMMENTS;
inline constexpr int kIdRequiredParts = DNC_ID_SETUP_REQUIRED_PARTS;
inline constexpr int kIdPartsPerSheet = DNC_ID_SETUP_PARTS_PER_SHEET;
inline constexpr int kIdRequiredSheets = DNC_ID_SETUP_REQUIRED_SHEETS;
inline constexpr int kIdMultiPart = DNC_ID_SETUP_MULTI_PART;
inline constexpr int kIdUnit = DNC_ID_SETUP_UNIT;
inline constexpr int kIdHours = DNC_ID_SETUP_HOURS;
inline constexpr int kIdMinutes = DNC_ID_SETUP_MINUTES;
inline constexpr int kIdSeconds = DNC_ID_SETUP_SECONDS;
inline constexpr int kIdBlockDelete = DNC_ID_SETUP_BLOCK_DELETE;
inline constexpr int kIdOptionalStop = DNC_ID_SETUP_OPTIONAL_STOP;
inline constexpr int kIdReposition = DNC_ID_SETUP_REPOSITION;
inline constexpr int kIdOverride = DNC_ID_SETUP_OVERRIDE;

}  // namespace tessaly::resources
