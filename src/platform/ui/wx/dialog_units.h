// Dialog units to pixels. A template gives every rectangle in dialog units:
// a quarter of the font's average character width across, an eighth of its
// height down, so a dialog keeps its proportions whatever the font's size.
#pragma once

#include <functional>
#include <string>

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

#include "platform/ui/dialog_template.h"

namespace tessaly::ui::wx {

struct BaseUnits {
  int x = 6;
  int y = 13;
};

// The font a template names, at its size times `scale`. "MS Sans Serif" 8
// is not on a Linux desktop; Nimbus Sans (URW's Helvetica) stands in for it,
// because its widths are close to the original's, so the templates' texts
// fit their rectangles as they were drawn for; without it, the desktop's
// sans serif. The desktop's text scale reaches it through the screen's
// resolution, the host's through `scale`.
wxFont DialogFont(int point_size, double scale);

// The host's text scale, `TESSALY_UI_SCALE` (a touch screen at the machine
// wants larger windows), read anew for each window.
class HostTextScale {
 public:
  // The factor: a number from 0.5 to 4, written with a point; 1 when unset.
  // Any other value is refused with one line on standard error (not again
  // at each window while it stays), and 1 is used.
  double Now();

 private:
  std::string refused_;  // the value refused last
};

// The scale to try next for a window that is `size` at `scale` to fit into
// `room`: `scale` itself when it fits (or is the least, 0.5).
double LowerScaleToFit(double scale, wxSize size, wxSize room);

// The largest text scale, from `wanted` down, at which a window whose size
// at a scale `size_at` gives fits into `room`; the least scale when none
// does.
double ScaleThatFits(double wanted, wxSize room, const std::function<wxSize(double)>& size_at);

// The room for the client area of `window` on the screen that shows
// `owner` (the primary screen without one): the screen's work area less the
// window manager's frame.
wxSize RoomOnScreen(const wxTopLevelWindow& window, const wxWindow* owner);

// The desktop's own font at `scale` times its size, for the toolkit's own
// windows (the file request).
wxFont DesktopFont(double scale);

// The client width a window needs for `title` to show whole in its title
// bar, beside the window manager's buttons.
int TitleWidth(const wxString& title);

// The base units of `font`, measured as the dialog manager does: the
// average width of the 52 letters, rounded, and the height of a line.
BaseUnits MeasureBaseUnits(const wxFont& font);

wxRect ToPixels(const Rect& rect, BaseUnits units);
// A horizontal distance, as list box tab stops are given.
int ToPixelsX(int dialog_units, BaseUnits units);
int ToPixelsY(int dialog_units, BaseUnits units);

}  // namespace tessaly::ui::wx
