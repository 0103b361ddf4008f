/*
 * Holds process-wide state behind free functions: a borrowed driver pointer, the idle event
 * intervals, and an input counter that goes back to zero when it is read.
 */
#include "platform/ui/automation.h"

namespace tessaly::ui {

namespace {
AutomationDriver* g_driver = nullptr;
int g_queued_inputs = 0;
IdleEvents g_idle_events;
}  // namespace

void InstallDriver(AutomationDriver* driver) {
  g_driver = driver;
  if (driver == nullptr) g_idle_events = IdleEvents{};
}

bool SetIdleEvents(IdleEvents events) {
  if (events.idle_ms < 0 || events.change_ms < IdleEvents::kNoChangeEvents) return false;
  g_idle_events = events;
  return true;
}

const IdleEvents& TheIdleEvents() { return g_idle_events; }

AutomationDriver* InstalledDriver() { return g_driver; }

int SafeAnswer(unsigned type) {
  // The low four bits select the buttons: 0x24, a Yes/No box with a question icon, masks to 0x04
  // and gives IDNO.
  switch (type & 0x0F) {
    case MB_YESNO:
      return IDNO;
    case MB_YESNOCANCEL:
    case MB_OKCANCEL:
      return IDCANCEL;
    default:
      return IDOK;
  }
}

void CountQueuedInput() { ++g_queued_inputs; }

int TakeQueuedInputCount() {
  const int count = g_queued_inputs;
  g_queued_inputs = 0;
  return count;
}

}  // namespace tessaly::ui
