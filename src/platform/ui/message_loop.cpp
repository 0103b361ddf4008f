#include "platform/ui/message_loop.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <vector>

#include "platform/interruption.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_loop_internal.h"
#include "platform/ui/run_observer.h"
#include "platform/ui/windows.h"
#include "platform/watched_descriptor.h"

namespace tessaly::ui {

namespace {

enum class PumpResult { kDispatched, kIdleActed, kIdleIgnored, kNothing };

// The input queue, as a source a wait can end on.
class InputQueue final : public platform::Waitable {
 public:
  bool Ready() const override { return !inputs.empty(); }
  std::deque<detail::Input> inputs;
};

InputQueue g_queue;
std::vector<Dialog*> g_open;
platform::Millis g_last_idle = 0;
platform::Millis g_last_change = 0;
// A driver that answers every nudge with input that changes nothing is
// nudged no more often than the default idle events come.
constexpr platform::Millis kNudgeMs = IdleEvents{}.idle_ms;
platform::Millis g_last_nudge = 0;
// When a nudge held back by that pacing may come; kForever when none is.
platform::Millis g_nudge_due = platform::kForever;
// The driver was given an event about the innermost dialog and queued
// nothing in answer; nothing was dispatched since.
bool g_told_and_idle = false;

// A host's descriptor, and when it may next be looked at: one its event
// left readable waits out the pacing of a nudge.
struct HostDescriptor {
  platform::WatchedDescriptor source;
  platform::Millis quiet_until = 0;
};
std::vector<HostDescriptor> g_descriptors;
// Made with the library, so that a signal handler finds it there.
platform::Interruption g_interruption;

// True when an event paced `period` apart, last given at `last`, may come
// at `now` (a clock that went back lets it come at once).
bool PaceAllows(platform::Millis last, platform::Millis period, platform::Millis now) {
  return now < last || now >= last + period;
}

bool WantsChangeEvents() { return TheIdleEvents().change_ms != IdleEvents::kNoChangeEvents; }

// The dialogs still in their OnInitDialog: what they show so far goes to
// the driver with their opening, not before it (a message box they ask).
std::vector<const Dialog*> g_unannounced;

bool ChangeEventPending(const Dialog& innermost) {
  return WantsChangeEvents() && innermost.ShownChanged() &&
         std::find(g_unannounced.begin(), g_unannounced.end(), &innermost) == g_unannounced.end();
}

// When the next idle or change event may come; kForever when none will.
platform::Millis NextEventDue() {
  const IdleEvents& events = TheIdleEvents();
  platform::Millis due = platform::kForever;
  if (events.idle_ms > 0) due = g_last_idle + events.idle_ms;
  if (ChangeEventPending(*g_open.back())) due = std::min(due, g_last_change + events.change_ms);
  return due;
}

PumpResult Tell(Dialog& dialog, DialogEvent event) {
  TakeQueuedInputCount();
  InstalledDriver()->OnDialog(dialog, static_cast<int>(event));
  g_told_and_idle = TakeQueuedInputCount() == 0;
  return g_told_and_idle ? PumpResult::kIdleIgnored : PumpResult::kIdleActed;
}

void Deliver(const detail::Input& input) {
  Dialog& dialog = *input.target;
  switch (input.kind) {
    case detail::InputKind::kSetText:
      dialog.ApplyTypedText(input.id, input.text);
      break;
    case detail::InputKind::kClick:
      dialog.ApplyClick(input.id);
      break;
    case detail::InputKind::kSelectLine:
      dialog.ApplySelectLine(input.id, input.index);
      break;
    case detail::InputKind::kDoubleClick:
      dialog.ApplyDoubleClick(input.id, input.index);
      break;
    case detail::InputKind::kCommand:
      dialog.DispatchCommand(input.id, Notify::kClicked);
      break;
  }
}

bool DispatchDueTimer(platform::Millis now) {
  Dialog* earliest = nullptr;
  for (Dialog* dialog : g_open) {
    if (dialog->NextTimerDue() <= now &&
        (earliest == nullptr || dialog->NextTimerDue() < earliest->NextTimerDue())) {
      earliest = dialog;
    }
  }
  unsigned id = 0;
  if (earliest == nullptr || !earliest->TakeDueTimer(now, id)) return false;
  earliest->DispatchTimer(id);
  return true;
}

// A change event, when one is pending and its pacing lets it come now.
std::optional<PumpResult> GiveChangeEvent(platform::Millis now) {
  Dialog& innermost = *g_open.back();
  if (!ChangeEventPending(innermost) ||
      !PaceAllows(g_last_change, TheIdleEvents().change_ms, now)) {
    return std::nullopt;
  }
  g_last_change = now;
  innermost.TakeShownChange();
  return Tell(innermost, DialogEvent::kChanged);
}

PumpResult GiveIdleEvent(platform::Millis now) {
  if (g_open.empty()) return PumpResult::kNothing;
  AutomationDriver* driver = InstalledDriver();
  // A person at the windows is going to act; nobody else will.
  if (driver == nullptr) return windows::InUse() ? PumpResult::kNothing : PumpResult::kIdleIgnored;
  if (const auto changed = GiveChangeEvent(now)) return *changed;
  const IdleEvents& events = TheIdleEvents();
  if (events.idle_ms == 0 || !PaceAllows(g_last_idle, events.idle_ms, now)) {
    return PumpResult::kNothing;
  }
  g_last_idle = now;
  return Tell(*g_open.back(), DialogEvent::kIdle);
}

// For a dialog that waits for nothing but the driver when no idle or change
// event is coming: a driver that was told and did nothing is not going to
// act; one whose input was handled since gets an idle event to act again.
PumpResult NudgeDriver(Dialog& dialog) {
  if (InstalledDriver() == nullptr || NextEventDue() != platform::kForever) {
    return PumpResult::kNothing;
  }
  if (g_told_and_idle) return PumpResult::kIdleIgnored;
  const platform::Millis now = platform::TheClock().NowMs();
  if (!PaceAllows(g_last_nudge, kNudgeMs, now)) {
    g_nudge_due = g_last_nudge + kNudgeMs;
    return PumpResult::kNothing;
  }
  g_last_nudge = now;
  return Tell(dialog, DialogEvent::kIdle);
}

// The driver hears of its descriptors while it can act on the innermost
// dialog: one that has been announced to it.
bool DescriptorsWatched() {
  return InstalledDriver() != nullptr && !g_open.empty() &&
         std::find(g_unannounced.begin(), g_unannounced.end(), g_open.back()) ==
             g_unannounced.end();
}

// An interruption is a Cancel of the innermost dialog; with none open it
// waits for the next.
bool TakeInterruption() {
  if (g_open.empty() || !g_interruption.Take()) return false;
  g_open.back()->ApplyClick(IDCANCEL);
  return true;
}

// Tells the driver of a descriptor found readable. Its answer, or none, is
// no sign that the dialog waits in vain: the event was the host's own.
bool TellReadyDescriptor(platform::Millis now) {
  if (!DescriptorsWatched()) return false;
  for (HostDescriptor& descriptor : g_descriptors) {
    if (now < descriptor.quiet_until || !descriptor.source.ReadyWithoutPolling()) continue;
    const int fd = descriptor.source.PollDescriptor();
    InstalledDriver()->OnDialog(*g_open.back(), static_cast<int>(DialogEvent::kDescriptor));
    // The handler may have added or removed descriptors.
    for (HostDescriptor& left : g_descriptors) {
      if (left.source.PollDescriptor() == fd && left.source.LookAgain()) left.quiet_until = now + kNudgeMs;
    }
    return true;
  }
  return false;
}

PumpResult Pump() {
  // A held nudge is held again by the loop that still wants it.
  g_nudge_due = platform::kForever;
  windows::DispatchEvents();
  if (!g_queue.inputs.empty()) {
    detail::Input input = std::move(g_queue.inputs.front());
    g_queue.inputs.pop_front();
    Deliver(input);
    g_told_and_idle = false;
    return PumpResult::kDispatched;
  }
  if (TakeInterruption()) {
    g_told_and_idle = false;
    return PumpResult::kDispatched;
  }
  const platform::Millis now = platform::TheClock().NowMs();
  if (TellReadyDescriptor(now)) return PumpResult::kDispatched;
  if (DispatchDueTimer(now)) {
    g_told_and_idle = false;
    return PumpResult::kDispatched;
  }
  return GiveIdleEvent(now);
}

platform::Millis NextActivityDeadline() {
  platform::Millis deadline = platform::kForever;
  for (const Dialog* dialog : g_open) deadline = std::min(deadline, dialog->NextTimerDue());
  if (InstalledDriver() != nullptr && !g_open.empty()) {
    deadline = std::min({deadline, NextEventDue(), g_nudge_due});
  }
  return std::min(deadline, windows::NextEventDeadline());
}

// The host's descriptors that may be looked at now, into `all` from `count`
// on; the new count. `deadline` ends where a paced one may be looked at
// again.
std::size_t AddDescriptors(std::span<platform::Waitable*> all, std::size_t count,
                           platform::Millis& deadline) {
  const platform::Millis now = platform::TheClock().NowMs();
  for (HostDescriptor& descriptor : g_descriptors) {
    if (now >= descriptor.quiet_until) {
      all[count++] = &descriptor.source;
    } else {
      deadline = std::min(deadline, descriptor.quiet_until);
    }
  }
  return count;
}

// What a wait ends on besides the loop's own sources: the input queue, the
// display, an interruption and the host's descriptors, as AddDescriptors
// adds them.
std::size_t AddOwnSources(std::span<platform::Waitable*> all, std::size_t count,
                          platform::Millis& deadline) {
  all[count++] = &g_queue;
  if (platform::Waitable* display = windows::EventSource()) all[count++] = display;
  if (!g_open.empty()) all[count++] = &g_interruption;
  return DescriptorsWatched() ? AddDescriptors(all, count, deadline) : count;
}

}  // namespace

bool PumpOneMessage() {
  const PumpResult result = Pump();
  return result == PumpResult::kDispatched || result == PumpResult::kIdleActed;
}

void WaitForActivity(std::span<platform::Waitable* const> sources, platform::Micros until) {
  windows::MirrorAll();
  // Called at every wake-up of a transfer: the list lives on the stack.
  constexpr std::size_t kOwnSources = 3 + kMaxHostDescriptors;
  std::array<platform::Waitable*, kMaxWaitSources + kOwnSources> all{};
  // The port, its writability, the queue, the display, the interruption
  // and the host's descriptors: every one of them wakes the wait.
  static_assert(all.size() <= platform::kMaxPolledSources);
  std::size_t count = std::min(sources.size(), kMaxWaitSources);
  std::copy_n(sources.begin(), count, all.begin());
  platform::Millis deadline = NextActivityDeadline();
  count = AddOwnSources(all, count, deadline);
  platform::TheClock().WaitUntilUs(std::span(all.data(), count),
                                   std::min(platform::ToMicros(deadline), until));
}

bool AddHostDescriptor(int fd) {
  const bool added = std::any_of(g_descriptors.begin(), g_descriptors.end(),
                                 [fd](const HostDescriptor& d) { return d.source.PollDescriptor() == fd; });
  if (fd < 0 || added || g_descriptors.size() == kMaxHostDescriptors) return false;
  g_descriptors.push_back({platform::WatchedDescriptor(fd)});
  return true;
}

bool RemoveHostDescriptor(int fd) {
  return std::erase_if(g_descriptors, [fd](const HostDescriptor& d) {
           return d.source.PollDescriptor() == fd;
         }) > 0;
}

void Interrupt() { g_interruption.Raise(); }

namespace {

// Waits until `until`, telling the driver of its descriptors as they turn
// readable; nothing else of the loop is served.
void Pause(platform::Millis until) {
  ShowPendingChange();
  platform::Clock& clock = platform::TheClock();
  for (platform::Millis now = clock.NowMs(); now < until; now = clock.NowMs()) {
    std::array<platform::Waitable*, kMaxHostDescriptors> sources{};
    std::size_t count = 0;
    platform::Millis deadline = until;
    if (DescriptorsWatched()) count = AddDescriptors(sources, 0, deadline);
    clock.WaitUntil(std::span(sources.data(), count), deadline);
    TellReadyDescriptor(clock.NowMs());
  }
}

}  // namespace

void ShowPendingChange() {
  windows::MirrorAll();
  if (InstalledDriver() != nullptr && !g_open.empty()) {
    GiveChangeEvent(platform::TheClock().NowMs());
  }
}

bool HasPendingMessages() { return !g_queue.inputs.empty(); }

std::span<Dialog* const> OpenDialogs() { return g_open; }

bool IsLiveDialog(const void* dialog) {
  return std::find(g_open.begin(), g_open.end(), dialog) != g_open.end();
}

namespace detail {

void PostInput(Input input) {
  g_queue.inputs.push_back(std::move(input));
  CountQueuedInput();
}

void PushOpenDialog(Dialog* dialog) {
  // The pacing of idle and change events starts anew with every outermost
  // dialog.
  if (g_open.empty()) {
    // A pause dispatches nothing, but what came before it is shown and
    // the host's descriptors are served.
    platform::SetPause(&Pause);
    const platform::Millis now = platform::TheClock().NowMs();
    g_last_idle = now - TheIdleEvents().idle_ms;
    g_last_change = now - TheIdleEvents().change_ms;
    g_last_nudge = now - kNudgeMs;
  }
  g_open.push_back(dialog);
  g_unannounced.push_back(dialog);
}

void TellOpened(Dialog& dialog) {
  std::erase(g_unannounced, &dialog);
  dialog.TakeShownChange();
  Tell(dialog, DialogEvent::kOpened);
}

void PopOpenDialog(Dialog* dialog) {
  g_open.erase(std::remove(g_open.begin(), g_open.end(), dialog), g_open.end());
  std::erase(g_unannounced, dialog);
  ForgetDialog(dialog);
  // The dialog below has not been told what happened meanwhile.
  g_told_and_idle = false;
}

void ForgetDialog(Dialog* dialog) {
  std::erase_if(g_queue.inputs, [dialog](const Input& input) { return input.target == dialog; });
}

void RunModalLoop(Dialog& dialog) {
  while (dialog.IsOpen()) {
    PumpResult result = Pump();
    if (result == PumpResult::kDispatched || result == PumpResult::kIdleActed) continue;
    const bool waits_for_input_only =
        !dialog.HasTimers() && !HasPendingMessages() && g_open.back() == &dialog;
    if (waits_for_input_only && result == PumpResult::kNothing) result = NudgeDriver(dialog);
    if (result == PumpResult::kIdleActed) continue;
    // Nobody is going to act: a dialog that waits only for input closes as
    // cancelled instead of hanging the host.
    if (result == PumpResult::kIdleIgnored && waits_for_input_only) {
      TellUnanswered();
      dialog.DispatchCommand(IDCANCEL, Notify::kClicked);
      dialog.EndDialog(IDCANCEL);
      continue;
    }
    WaitForActivity();
  }
}

}  // namespace detail

}  // namespace tessaly::ui
