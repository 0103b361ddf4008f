#include "platform/ui/message_loop.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "platform/ui/automation.h"
#include "platform/ui/message_loop_internal.h"
#include "platform/ui/run_observer.h"
#include "platform/ui/windows.h"

namespace tessaly::ui {

namespace {

// Automation idle events come at most this often, in library time.
constexpr platform::Millis kIdlePeriodMs = 10;

enum class PumpResult { kDispatched, kIdleActed, kIdleIgnored, kNothing };

// The input queue, as a source a wait can end on.
class InputQueue final : public platform::Waitable {
 public:
  bool Ready() const override { return !inputs.empty(); }
  std::deque<detail::Input> inputs;
};

InputQueue g_queue;
std::vector<Dialog*> g_open;
platform::Millis g_last_idle = -kIdlePeriodMs;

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

PumpResult GiveIdleEvent(platform::Millis now) {
  if (g_open.empty()) return PumpResult::kNothing;
  AutomationDriver* driver = InstalledDriver();
  // A person at the windows is going to act; nobody else will.
  if (driver == nullptr) return windows::InUse() ? PumpResult::kNothing : PumpResult::kIdleIgnored;
  if (now >= g_last_idle && now < g_last_idle + kIdlePeriodMs) return PumpResult::kNothing;
  g_last_idle = now;
  TakeQueuedInputCount();
  driver->OnDialog(*g_open.back(), static_cast<int>(DialogEvent::kIdle));
  return TakeQueuedInputCount() > 0 ? PumpResult::kIdleActed : PumpResult::kIdleIgnored;
}

PumpResult Pump() {
  windows::DispatchEvents();
  if (!g_queue.inputs.empty()) {
    detail::Input input = std::move(g_queue.inputs.front());
    g_queue.inputs.pop_front();
    Deliver(input);
    return PumpResult::kDispatched;
  }
  const platform::Millis now = platform::TheClock().NowMs();
  if (DispatchDueTimer(now)) return PumpResult::kDispatched;
  return GiveIdleEvent(now);
}

platform::Millis NextActivityDeadline() {
  platform::Millis deadline = platform::kForever;
  for (const Dialog* dialog : g_open) deadline = std::min(deadline, dialog->NextTimerDue());
  if (InstalledDriver() != nullptr && !g_open.empty()) {
    deadline = std::min(deadline, g_last_idle + kIdlePeriodMs);
  }
  return std::min(deadline, windows::NextEventDeadline());
}

}  // namespace

bool PumpOneMessage() {
  const PumpResult result = Pump();
  return result == PumpResult::kDispatched || result == PumpResult::kIdleActed;
}

void WaitForActivity(std::span<platform::Waitable* const> sources, platform::Millis until) {
  windows::MirrorAll();
  // Called at every wake-up of a transfer: the list lives on the stack.
  constexpr std::size_t kOwnSources = 2;
  std::array<platform::Waitable*, kMaxWaitSources + kOwnSources> all{};
  std::size_t count = std::min(sources.size(), kMaxWaitSources);
  std::copy_n(sources.begin(), count, all.begin());
  all[count++] = &g_queue;
  if (platform::Waitable* display = windows::EventSource()) all[count++] = display;
  platform::TheClock().WaitUntil(std::span(all.data(), count),
                                 std::min(NextActivityDeadline(), until));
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
  // The pacing of idle events starts anew with every outermost dialog.
  if (g_open.empty()) g_last_idle = platform::TheClock().NowMs() - kIdlePeriodMs;
  g_open.push_back(dialog);
}

void PopOpenDialog(Dialog* dialog) {
  g_open.erase(std::remove(g_open.begin(), g_open.end(), dialog), g_open.end());
  ForgetDialog(dialog);
}

void ForgetDialog(Dialog* dialog) {
  std::erase_if(g_queue.inputs, [dialog](const Input& input) { return input.target == dialog; });
}

void RunModalLoop(Dialog& dialog) {
  while (dialog.IsOpen()) {
    const PumpResult result = Pump();
    if (result == PumpResult::kDispatched || result == PumpResult::kIdleActed) continue;
    // Nobody is going to act: a dialog that waits only for input closes as
    // cancelled instead of hanging the host.
    if (result == PumpResult::kIdleIgnored && !dialog.HasTimers() && !HasPendingMessages() &&
        g_open.back() == &dialog) {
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
