// The few calls of the toolkit underneath wxWidgets (GLib's main context,
// GTK's style sheets) that wxWidgets does not wrap: joining the toolkit's
// sources into the library's own wait, and compact controls.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include <wx/textctrl.h>
#include <wx/window.h>

#include "platform/clock.h"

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
  // Dispatches what is ready, without blocking.
  void Dispatch();

 private:
  int epoll_;
  std::vector<int> watched_;
};

// Gives the toolkit's controls the compact look of the templates (their
// rectangles are drawn for controls with little padding); `window` takes
// the style class the sheet is written for.
void UseCompactStyle(wxWindow& window);

// How many bytes of the UTF-8 text about to go into an edit may go in (a
// whole number of characters).
using RoomFor = std::function<std::size_t(std::string_view inserted)>;
// Cuts every insertion into the multi-line `edit` (typed, pasted or
// dropped) to what `room` lets in, before the edit shows it: the toolkit's
// multi-line edit has no length limit of its own.
void LimitInsertions(wxTextCtrl& edit, RoomFor room);

}  // namespace tessaly::ui::wx
