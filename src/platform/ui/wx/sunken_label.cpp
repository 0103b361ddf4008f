/*
 * Paints a one-line label inside a one-pixel frame, dark at the top and left and light at the
 * bottom and right. Each paint reads the label, font and system colours afresh, so a new text only
 * needs a repaint.
 */
#include "sunken_label.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace tessaly::ui::wx {

namespace {
constexpr int kTextInset = 2;
}  // namespace

SunkenLabel::SunkenLabel(wxWindow* parent, wxWindowID id, const wxRect& rect, int alignment)
    : wxControl(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
      alignment_(alignment) {
  Bind(wxEVT_PAINT, &SunkenLabel::OnPaint, this);
}

void SunkenLabel::SetLabel(const wxString& label) {
  wxControl::SetLabel(label);
  Refresh();
}

void SunkenLabel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  const int right = size.x - 1;
  const int bottom = size.y - 1;
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawLine(0, 0, right, 0);
  dc.DrawLine(0, 0, 0, bottom);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  // DrawLine leaves out its end point; the extra pixel fills the bottom right corner.
  dc.DrawLine(0, bottom, right + 1, bottom);
  dc.DrawLine(right, 0, right, bottom);
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  // Keeps the text off the frame lines.
  const wxRect inside(kTextInset, 1, size.x - 2 * kTextInset, size.y - 2);
  dc.DrawLabel(GetLabelText(), inside, alignment_ | wxALIGN_CENTRE_VERTICAL);
}

}  // namespace tessaly::ui::wx
