// Template and control ids of the part program dialogs, and the texts that
// the selection dialog switches to in delete mode.
#pragma once

#include "tessalydnc_ids.h"

#include <string_view>

namespace tessaly::resources {

inline constexpr int kProgNumTemplateId = DNC_TEMPLATE_PROGRAM_NUMBER;
inline constexpr int kDirViewTemplateId = DNC_TEMPLATE_DIRECTORY_VIEW;
inline constexpr int kDirSelectTemplateId = DNC_TEMPLATE_DIRECTORY_SELECT;

// Program number dialog.
inline constexpr int kIdProgramNumber = DNC_ID_PROGRAM_NUMBER;
inline constexpr int kIdProgramLetter = DNC_ID_PROGRAM_LETTER;

// Directory dialogs.
inline constexpr int kIdProgramList = DNC_ID_PROGRAM_LIST;
inline constexpr int kIdProgramCount = DNC_ID_PROGRAM_COUNT;
inline constexpr int kIdProgramsRemaining = DNC_ID_PROGRAMS_REMAINING;
inline constexpr int kIdMemoryRemaining = DNC_ID_MEMORY_REMAINING;
inline constexpr int kIdMemoryFeet = DNC_ID_MEMORY_FEET;
inline constexpr int kIdInstructionLine1 = DNC_ID_INSTRUCTION_1;
inline constexpr int kIdInstructionLine2 = DNC_ID_INSTRUCTION_2;

// The selection dialog's template carries the receive-mode texts.
inline constexpr std::string_view kDeleteInstructionLine1 =
    "Click on the NC program to make your selection.  To begin deleting, click on the "
    "\"Delete\" button.";
inline constexpr std::string_view kDeleteInstructionLine2 =
    "To abort, click on the \"Cancel\" button.";
inline constexpr std::string_view kDeleteButton = "&Delete";

}  // namespace tessaly::resources
