// The few calls of the toolkit underneath wxWidgets (GLib's main context,
// GTK's style sheets and window sizes) that wxWidgets does not wrap: joining
// the toolkit's sources into the library's own wait, compact controls, and
// keeping the toolkit's own windows on the screen.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "platform/clock.h"

struct _XDisplay;  // Xlib's Display

namespace tessaly::ui::wx {

// The toolkit's event sources (the display connection among them) as one
// descriptor: an epoll set that is readable when any of them is.
class ToolkitEvents final : public platform::Waitable {
 public:
  ToolkitEvents();
  ~ToolkitEvents() override;
  ToolkitEvents(const ToolkitEvents&) = delete;
  ToolkitEvents& operator=(const ToolkitEvents&) = delete;

  bool Ready() const override;
  int PollDescriptor() const override { return epoll_; }
  // Refreshes the set from the toolkit's sources; the milliseconds until
  // the toolkit's next timer, 0 when something is ready now, -1 for none.
  platform::Millis Prepare();
  // Dispatches what is ready, without blocking; stops once `stop` holds.
  void Dispatch(const std::function<bool()>& stop);

 private:
  int epoll_;
  std::vector<int> watched_;
};

// The X display connection, watched for its loss (the server gone): Xlib
// and the toolkit end the process at the first call that fails. Instead the
// loss is noted, `on_lost` runs once (in whatever loop runs the toolkit,
// a message box's included), and the toolkit must not be run again.
class DisplayWatch final {
 public:
  explicit DisplayWatch(std::function<void()> on_lost);
  ~DisplayWatch();
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;
  bool Lost() const { return lost_; }

 private:
  static int OnHangUp(int fd, unsigned condition, void* self);
  static void OnConnectionFailed(::_XDisplay* display, void* self);
  void NoteLost();

  std::function<void()> on_lost_;
  unsigned hang_up_source_ = 0;
  bool lost_ = false;
};

// Gives the toolkit's controls the compact look of the templates (their
// rectangles are drawn for controls with little padding, check marks and
// drop-down arrows as large as the text); `window` takes the style class
// the sheet is written for. A field without the focus shows no selection.
void UseCompactStyle(wxWindow& window);

// The scroll bars of `window` take their own room beside its content, shown
// whenever the content does not fit, instead of overlaid on it and hidden
// until the pointer comes near.
void ShowScrollBarsBesideContent(wxWindow& window);

// The top-level `window` underlines its mnemonics all the time, not only
// while Alt is held: operators in gloves go by the keyboard.
void KeepMnemonicsShown(wxWindow& window);

// The least size the toolkit's own `window` can be shown at.
wxSize LeastSize(wxWindow& window);

// Runs `mapped` each time the toolkit's own top-level `window` (the
// desktop's file request) has shown, at the size it chose for itself.
void WhenMapped(wxTopLevelWindow& window, std::function<void()> mapped);

// Makes the shown `window` no larger than `area`, and centres it there when
// it was.
void KeepWithin(wxTopLevelWindow& window, const wxRect& area);

// How many bytes of the UTF-8 text about to go into an edit may go in (a
// whole number of characters).
using RoomFor = std::function<std::size_t(std::string_view inserted)>;
// Cuts every insertion into the multi-line `edit` (typed, pasted or
// dropped) to what `room` lets in, before the edit shows it: the toolkit's
// multi-line edit has no length limit of its own.
void LimitInsertions(wxTextCtrl& edit, RoomFor room);

}  // namespace tessaly::ui::wx
