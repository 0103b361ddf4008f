// The automation driver: the one hook through which every message box,
// modal dialog and file-open request goes when a program or a test, not a
// person, operates the library.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/ui/dialog.h"

namespace tessaly::ui {

// Message box types and answers.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class AutomationDriver {
 public:
  virtual ~AutomationDriver() = default;
  // The button pressed: IDOK, IDCANCEL, IDYES or IDNO. `question` is the
  // code of the question asked, kNoQuestion for a box that only informs.
  virtual int OnMessageBox(std::string_view text, unsigned type, int question) = 0;
  // A DialogEvent: opened, idle, or what the dialog shows changed.
  virtual void OnDialog(Dialog& dialog, int event) = 0;
  // The chosen path, or false for Cancel.
  virtual bool OnFileOpen(std::string_view directory, std::string_view pattern,
                          std::string& chosen) = 0;
};

enum class DialogEvent { kOpened = 0, kIdle = 1, kChanged = 2, kDescriptor = 3 };

// Which events beside kOpened wake the driver, in library time.
struct IdleEvents {
  static constexpr platform::Millis kNoChangeEvents = -1;
  // kIdle at most this often while a loop is idle; 0 for none.
  platform::Millis idle_ms = 10;
  // kChanged at most this often when what the innermost dialog shows
  // changed (0: at each change); kNoChangeEvents for none.
  platform::Millis change_ms = kNoChangeEvents;
};

// Installs the driver (nullptr removes it, and restores the default idle
// events). The caller keeps it alive.
void InstallDriver(AutomationDriver* driver);
AutomationDriver* InstalledDriver();

// False, and nothing changes, for a negative idle interval or a change
// interval below kNoChangeEvents.
bool SetIdleEvents(IdleEvents events);
const IdleEvents& TheIdleEvents();

// What a message box answers when nobody can be asked: OK, No for Yes/No,
// Cancel for Yes/No/Cancel and OK/Cancel.
int SafeAnswer(unsigned type);

// The inputs queued by the driver since the last call (the message loop
// tells from this whether the driver acted on an idle event).
int TakeQueuedInputCount();
void CountQueuedInput();

}  // namespace tessaly::ui
