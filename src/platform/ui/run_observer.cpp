#include "platform/ui/run_observer.h"

namespace tessaly::ui {

namespace {
RunObserver* g_observer = nullptr;
}  // namespace

void InstallRunObserver(RunObserver* observer) { g_observer = observer; }

RunObserver* InstalledRunObserver() { return g_observer; }

}  // namespace tessaly::ui
