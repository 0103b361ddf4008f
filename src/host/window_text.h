// What a dialog of the library shows, read through the automation
// interface as whole texts: a control's text, the title, a list's lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessalydnc.h"

namespace tessaly::host {

// `text` without the blanks around it, as the dialogs pad their fields.
std::string Trim(const std::string& text);
// `text`, without the blanks around it, as a whole number of decimal
// digits; nothing for any other text, or one too large.
std::optional<std::int64_t> WholeNumber(const std::string& text);
// The text of control `id`; "" when the window has no such control.
std::string Text(DncWindow* window, int id);
std::string Title(DncWindow* window);
// The lines of list or combo box `id`.
std::vector<std::string> Lines(DncWindow* window, int id);

}  // namespace tessaly::host
