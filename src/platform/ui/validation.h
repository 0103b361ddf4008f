// Dialog data checks with the framework's standard messages. Each check that
// fails shows its message, puts the focus on the field and returns false.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/dialog.h"

namespace tessaly::ui {

inline constexpr std::string_view kMsgInteger = "Please enter an integer.";
inline constexpr std::string_view kMsgPositiveInteger = "Please enter a positive integer.";
inline constexpr std::string_view kMsgMaxChars = "Please enter no more than %1 characters.";
inline constexpr std::string_view kMsgIntegerRange = "Please enter an integer between %1 and %2.";

// `pattern` with %1 and %2 replaced by `first` and `second`.
std::string FillPlaceholders(std::string_view pattern, std::string_view first,
                             std::string_view second = {});

// Reads field `id` as a signed integer into `value`.
bool CheckInteger(Dialog& dialog, int id, long& value);
// Reads field `id` as an unsigned integer into `value`.
bool CheckPositiveInteger(Dialog& dialog, int id, unsigned long& value);
bool CheckMaxChars(Dialog& dialog, int id, std::string_view value, int max_chars);
bool CheckRange(Dialog& dialog, int id, long value, long min, long max);

}  // namespace tessaly::ui
