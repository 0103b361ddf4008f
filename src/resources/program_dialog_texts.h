// The texts that the part program selection dialog switches to in delete
// mode; its ids are the published ones (tessalydnc_ids.h).
#pragma once

#include <string_view>

namespace tessaly::resources {

// The selection dialog's template carries the receive-mode texts.
inline constexpr std::string_view kDeleteInstructionLine1 =
    "Click on the NC program to make your selection.  To begin deleting, click on the "
    "\"Delete\" button.";
inline constexpr std::string_view kDeleteInstructionLine2 =
    "To abort, click on the \"Cancel\" button.";
inline constexpr std::string_view kDeleteButton = "&Delete";

}  // namespace tessaly::resources
