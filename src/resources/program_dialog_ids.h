// Template and control ids of the part program dialogs, and the texts that
// the selection dialog switches to in delete mode.
#pragma once

#include <string_view>

namespace tessaly::resources {

inline constexpr int kProgNumTemplateId = 131;
inline constexpr int kDirViewTemplateId = 132;
inline constexpr int kDirSelectTemplateId = 133;

// Program number dialog.
inline constexpr int kIdProgramNumber = 1010;
inline constexpr int kIdProgramLetter = 1011;

// Directory dialogs.
inline constexpr int kIdProgramList = 1012;
inline constexpr int kIdProgramCount = 1013;
inline constexpr int kIdProgramsRemaining = 1014;
inline constexpr int kIdMemoryRemaining = 1015;
inline constexpr int kIdMemoryFeet = 1016;
inline constexpr int kIdInstructionLine1 = 1017;
inline constexpr int kIdInstructionLine2 = 1018;

// The selection dialog's template carries the receive-mode texts.
inline constexpr std::string_view kDeleteInstructionLine1 =
    "Click on the NC program to make your selection.  To begin deleting, click on the "
    "\"Delete\" button.";
inline constexpr std::string_view kDeleteInstructionLine2 =
    "To abort, click on the \"Cancel\" button.";
inline constexpr std::string_view kDeleteButton = "&Delete";

}  // namespace tessaly::resources
