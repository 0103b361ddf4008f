// The windowed backend as the dialog framework uses it: loaded the first
// time a dialog or message box opens, and only when no automation driver is
// installed, a display is there and TESSALY_UI is not "headless". Every
// function is a no-op (or answers "no windows") while dialogs are headless.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/ui/dialog.h"

namespace tessaly::ui::windows {

// True when dialogs are shown as windows now (a backend is loaded and no
// driver is installed). Loads the backend on first use when `load` is true.
bool InUse(bool load = false);

// The window of a dialog that has just opened, and its end.
void Open(Dialog& dialog);
void Close(Dialog& dialog);

// Brings every open window up to date with its model.
void MirrorAll();
// Handles the display's events without blocking.
void DispatchEvents();
// What a wait adds while windows are in use: the display's events, and the
// deadline of the toolkit's next timer (kForever when none).
platform::Waitable* EventSource();
platform::Millis NextEventDeadline();

int MessageBox(std::string_view text, unsigned type);
bool FileOpen(std::string_view directory, std::string_view pattern, std::string& chosen);

}  // namespace tessaly::ui::windows
