// The seam between the dialog framework and a windowed backend that lives in
// a shared object of its own (libtessalydnc-wx.so), loaded at run time. Both
// sides talk only through these abstract classes, so the backend needs none
// of the core library's symbols and the core links no GUI library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/ui/dialog.h"

namespace tessaly::ui {

// Raised whenever these classes change, so that a stale backend is refused.
inline constexpr int kWindowBackendAbi = 3;
// The C symbols of the backend: its build identity, a string that must be
// the library's kBuildIdentity (checked before any of its code runs), and
// its entry, WindowBackend* (int abi, std::string* why).
inline constexpr const char* kWindowBackendIdentity = "TessalyWindowBackendIdentity";
inline constexpr const char* kWindowBackendEntry = "TessalyCreateWindowBackend";
inline constexpr const char* kWindowBackendFile = "libtessalydnc-wx.so";

// A dialog as its window sees it: the model to mirror, and the way a
// person's input goes back, as the same queued messages a driver makes.
class DialogView {
 public:
  virtual const DialogTemplate& Template() const = 0;
  virtual const std::string& Title() const = 0;
  virtual const std::vector<Control>& Controls() const = 0;
  virtual int Focus() const = 0;
  virtual int FocusMoves() const = 0;
  virtual void Type(int id, const std::string& text) = 0;
  virtual void Click(int id) = 0;
  virtual void SelectLine(int id, int index) = 0;
  // The second click of a double click on a list's line.
  virtual void DoubleClickLine(int id, int index) = 0;
  // A command with no control behind it: Escape and the close box give IDCANCEL.
  virtual void Command(int id) = 0;

 protected:
  ~DialogView() = default;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Shows the window of a dialog that has just opened; `owner` is the next
  // dialog out (nullptr for none), which takes no input until it closes.
  virtual void OpenWindow(DialogView& dialog, DialogView* owner) = 0;
  virtual void CloseWindow(DialogView& dialog) = 0;
  // Brings the window up to date with what changed in its model.
  virtual void Mirror(DialogView& dialog) = 0;
  // Handles what the display has sent, without blocking.
  virtual void DispatchEvents() = 0;
  // True once the display has gone away (its server ended): the backend
  // is not to be called again.
  virtual bool DisplayLost() const = 0;
  // The display connection (and the toolkit's other sources), as something
  // a wait ends on; and how long until the toolkit's next timer, -1 none.
  virtual platform::Waitable& Events() = 0;
  virtual platform::Millis MillisToNextEvent() = 0;
  // The button pressed (IDOK, IDCANCEL, IDYES, IDNO); 0 when the display
  // went away first (a person's close is one of the buttons, or nothing).
  virtual int MessageBox(std::string_view text, unsigned type, DialogView* owner) = 0;
  // False for Cancel, and when the display went away first.
  virtual bool FileOpen(std::string_view directory, std::string_view pattern,
                        std::string& chosen) = 0;
};

}  // namespace tessaly::ui
