/*
 * Keeps one process-wide list of observers and passes each event straight on to them, in the order
 * they were added, before the Tell call returns.
 */
#include "platform/ui/run_observer.h"

#include <algorithm>
#include <vector>

namespace tessaly::ui {

namespace {
std::vector<RunObserver*> g_observers;
}  // namespace

void AddRunObserver(RunObserver* observer) {
  if (std::find(g_observers.begin(), g_observers.end(), observer) == g_observers.end()) {
    g_observers.push_back(observer);
  }
}

void RemoveRunObserver(RunObserver* observer) { std::erase(g_observers, observer); }

void TellMessageShown(int code, std::string_view text, unsigned type) {
  // The loop walks the live list, so a callback must not add or remove observers: that could
  // invalidate the iterators in use.
  for (RunObserver* observer : g_observers) observer->OnMessageShown(code, text, type);
}

void TellUnanswered() {
  for (RunObserver* observer : g_observers) observer->OnUnanswered();
}

void TellCancelled() {
  for (RunObserver* observer : g_observers) observer->OnCancelled();
}

void TellProgramEnded(const ProgramEnd& end) {
  for (RunObserver* observer : g_observers) observer->OnProgramEnded(end);
}

}  // namespace tessaly::ui
