// Dialog units to pixels. A template gives every rectangle in dialog units:
// a quarter of the font's average character width across, an eighth of its
// height down, so a dialog keeps its proportions whatever the font's size.
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>

#include "platform/ui/dialog_template.h"

namespace tessaly::ui::wx {

struct BaseUnits {
  int x = 6;
  int y = 13;
};

// The font a template names, at its size. "MS Sans Serif" 8 is not on a
// Linux desktop; Nimbus Sans (URW's Helvetica) stands in for it, because its
// widths are close to the original's, so the templates' texts fit their
// rectangles as they were drawn for; without it, the desktop's sans serif.
// The desktop's text scale reaches it through the screen's resolution, the
// host's through `TESSALY_UI_SCALE`.
wxFont DialogFont(const DialogTemplate& tpl);
wxFont DialogFont(int point_size);

// The factor of `TESSALY_UI_SCALE` (a touch screen at the machine wants
// larger windows): a number from 0.5 to 4; 1 when unset or not one.
double UiScale();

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
