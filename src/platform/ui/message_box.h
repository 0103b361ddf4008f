// Modal message boxes and the file-open request.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/run_observer.h"

namespace tessaly::ui {

// The library's application name, the caption of its message boxes.
inline constexpr std::string_view kAppName = "TESSALYDNC";

// The code of a message box that asks nothing.
inline constexpr int kNoQuestion = 0;

// Shows `text` with the buttons and icon of `type` (MB_* of automation.h) and
// returns the button pressed. Through the automation driver when one is
// installed; otherwise written to standard error and answered safely.
// `code` is the error table's number of the text, for the run's observer.
int MessageBox(std::string_view text, unsigned type = 0, int code = kNoMessageCode);
// Asks `question` (its code, for a driver that answers by it and not by the
// words) in `text` with the buttons and icon of `type`, as MessageBox shows.
int AskQuestion(int question, std::string_view text, unsigned type);

// Asks for a file to open in `directory` matching `pattern`; false for Cancel.
bool RequestFileOpen(std::string_view directory, std::string_view pattern, std::string& chosen);

}  // namespace tessaly::ui
