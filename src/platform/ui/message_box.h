// Modal message boxes and the file-open request.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::ui {

// The library's application name, the caption of its message boxes.
inline constexpr std::string_view kAppName = "TESSALYDNC";

// Shows `text` with the buttons and icon of `type` (MB_* of automation.h) and
// returns the button pressed. Through the automation driver when one is
// installed; otherwise written to standard error and answered safely.
int MessageBox(std::string_view text, unsigned type = 0);

// Called with the text of every message box as it is shown (the line trace
// keeps them beside the bytes); nullptr for none.
using MessageWatcher = void (*)(std::string_view text);
void WatchMessages(MessageWatcher watcher);

// Asks for a file to open in `directory` matching `pattern`; false for Cancel.
bool RequestFileOpen(std::string_view directory, std::string_view pattern, std::string& chosen);

}  // namespace tessaly::ui
