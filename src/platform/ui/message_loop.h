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
// the next idle event comes, a host's descriptor is readable, an
// interruption is raised, or the time `until` has come, whichever is first.
inline constexpr std::size_t kMaxWaitSources = 2;
void WaitForActivity(std::span<platform::Waitable* const> sources = {},
                     platform::Micros until = platform::kForever);

// A descriptor of the host's own joins every wait while a dialog is open
// and a driver installed: when it is readable the driver is told at once
// (DialogEvent::kDescriptor), about the innermost dialog, and not otherwise.
// One the driver leaves readable is looked at again no sooner than the
// default idle events come. False when it is negative, added already, or
// kMaxHostDescriptors are.
inline constexpr std::size_t kMaxHostDescriptors = 4;
bool AddHostDescriptor(int fd);
// False when it was not added.
bool RemoveHostDescriptor(int fd);

// Ends the wait under way (or the next one, while no dialog is open) as a
// Cancel of the innermost dialog does. Safe in a signal handler.
void Interrupt();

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
