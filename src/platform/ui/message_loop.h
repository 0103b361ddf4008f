// The window message queue of the library's one thread: input queued by the
// automation driver, timer messages, and the idle events that let a driver
// act while a modal loop, or a transfer loop inside it, runs.
#pragma once

#include <cstddef>
#include <span>

#include "platform/clock.h"
#include "platform/ui/dialog.h"

namespace tessaly::ui {

// Removes one pending message and dispatches it: queued input first, then a
// due timer. When none is pending, gives the innermost open dialog's driver
// its change or idle event, as often as it asked (IdleEvents). True when a
// message was dispatched or the driver acted on the event.
bool PumpOneMessage();

// For a loop turn that changed nothing: waits until one of `sources` (at
// most kMaxWaitSources) is ready, a message is queued, a timer falls due,
// the next idle event comes or the time `until` has come, whichever is first.
inline constexpr std::size_t kMaxWaitSources = 4;
void WaitForActivity(std::span<platform::Waitable* const> sources = {},
                     platform::Millis until = platform::kForever);

// Brings what the dialogs show up to date on screen, and to a driver that
// follows changes (as often as it asked), before the library stops
// dispatching for a while: a pause, a message box.
void ShowPendingChange();

// True when input is queued (for any open dialog).
bool HasPendingMessages();

// The open dialogs, outermost first (tests, and the automation interface).
std::span<Dialog* const> OpenDialogs();
// True when `dialog` is one of the open dialogs.
bool IsLiveDialog(const void* dialog);

}  // namespace tessaly::ui
