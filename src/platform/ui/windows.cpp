#include "platform/ui/windows.h"

#include <cstdio>
#include <map>
#include <memory>

#include "platform/ui/automation.h"
#include "platform/ui/backend_loader.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/run_observer.h"

namespace tessaly::ui::windows {

namespace {

// A dialog as the backend sees it; its input goes through the dialog's own
// queue, exactly as the automation driver's does.
class WindowedDialog final : public DialogView {
 public:
  explicit WindowedDialog(Dialog& dialog) : dialog_(dialog) {}
  const DialogTemplate& Template() const override { return dialog_.GetTemplate(); }
  const std::string& Title() const override { return dialog_.GetWindowText(); }
  const std::vector<Control>& Controls() const override { return dialog_.Controls(); }
  int Focus() const override { return dialog_.GetFocusId(); }
  int FocusMoves() const override { return dialog_.FocusMoves(); }
  void Type(int id, const std::string& text) override { dialog_.QueueSetText(id, text); }
  void Click(int id) override { dialog_.QueueClick(id); }
  void SelectLine(int id, int index) override { dialog_.QueueSelectLine(id, index); }
  void DoubleClickLine(int id, int index) override { dialog_.QueueDoubleClick(id, index); }
  void Command(int id) override { dialog_.QueueCommand(id); }
  // Cancelled because its display went away.
  bool cancelled = false;

 private:
  Dialog& dialog_;
};

std::map<const Dialog*, std::unique_ptr<WindowedDialog>> g_windows;
bool g_tried = false;
bool g_display_lost = false;

// A display that went away (its server ended) leaves the dialogs headless
// for the rest of the process, as if there had been none.
WindowBackend* Backend() {
  if (!g_tried || g_display_lost || InstalledDriver() != nullptr) return nullptr;
  WindowBackend* backend = LoadWindowBackend();
  if (backend != nullptr && backend->DisplayLost()) {
    g_display_lost = true;
    std::fprintf(stderr, "%s: the display was lost; the open dialogs are cancelled\n",
                 std::string(kAppName).c_str());
    return nullptr;
  }
  return backend;
}

// True once the display has gone away; the first call to see it says so.
bool NoteLostDisplay() {
  Backend();
  return g_display_lost;
}

// After the display is lost, each dialog that had a window is cancelled
// as it becomes the innermost, as a person would close them one by one:
// a transfer under way ends with DLE EOT and unwinds normally.
void CancelWhileDisplayLost() {
  if (!g_display_lost) return;
  const auto open = OpenDialogs();
  if (open.empty()) return;
  auto window = g_windows.find(open.back());
  if (window == g_windows.end() || window->second->cancelled) return;
  window->second->cancelled = true;
  TellUnanswered();
  open.back()->QueueCommand(IDCANCEL);
}

// The window of the innermost open dialog that has one.
WindowedDialog* Innermost() {
  const auto open = OpenDialogs();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    auto window = g_windows.find(*it);
    if (window != g_windows.end()) return window->second.get();
  }
  return nullptr;
}

}  // namespace

bool InUse(bool load) {
  if (load && InstalledDriver() == nullptr) g_tried = true;
  return Backend() != nullptr;
}

void Open(Dialog& dialog) {
  WindowBackend* backend = Backend();
  if (backend == nullptr) return;
  MirrorAll();
  WindowedDialog* owner = Innermost();
  auto window = std::make_unique<WindowedDialog>(dialog);
  backend->OpenWindow(*window, owner);
  g_windows[&dialog] = std::move(window);
}

void Close(Dialog& dialog) {
  auto window = g_windows.find(&dialog);
  if (window == g_windows.end()) return;
  // The backend was loaded when the window opened, whatever the driver
  // now; a lost display's windows are left as they are.
  if (!g_display_lost) LoadWindowBackend()->CloseWindow(*window->second);
  g_windows.erase(window);
}

void MirrorAll() {
  WindowBackend* backend = Backend();
  if (backend == nullptr) return;
  for (auto& [dialog, window] : g_windows) backend->Mirror(*window);
}

void DispatchEvents() {
  if (WindowBackend* backend = Backend()) backend->DispatchEvents();
  CancelWhileDisplayLost();
}

platform::Waitable* EventSource() {
  WindowBackend* backend = Backend();
  return backend == nullptr ? nullptr : &backend->Events();
}

platform::Millis NextEventDeadline() {
  WindowBackend* backend = Backend();
  if (backend == nullptr) return platform::kForever;
  const platform::Millis wait = backend->MillisToNextEvent();
  return wait < 0 ? platform::kForever : platform::TheClock().NowMs() + wait;
}

int MessageBox(std::string_view text, unsigned type) {
  MirrorAll();
  WindowBackend* backend = Backend();
  const int answer = backend == nullptr ? 0 : backend->MessageBox(text, type, Innermost());
  if (answer != 0) return answer;
  // Only a display that went away, before or while the box showed, leaves
  // it without a button: nobody answered.
  NoteLostDisplay();
  TellUnanswered();
  return SafeAnswer(type);
}

bool FileOpen(std::string_view directory, std::string_view pattern, std::string& chosen) {
  MirrorAll();
  WindowBackend* backend = Backend();
  if (backend != nullptr && backend->FileOpen(directory, pattern, chosen)) return true;
  // A request whose display went away was cancelled by nobody.
  if (NoteLostDisplay()) TellUnanswered();
  return false;
}

}  // namespace tessaly::ui::windows
