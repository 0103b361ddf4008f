// Error codes 0 to 45 and their messages.
#pragma once

#include <string_view>

namespace tessaly {

inline constexpr int kErrorCount = 46;

// The message of `code`; empty for a code outside 0 to 45.
std::string_view ErrorMessage(int code);
// Shows the message of `code` in a modal box with an OK button and returns
// the box's result; shows nothing and returns 0 for a code outside 0 to 45.
int ReportError(int code);

}  // namespace tessaly
