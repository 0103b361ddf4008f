// A static text in a sunken frame, as the communication dialog's status
// fields are drawn; the toolkit's own labels have no frame to sink.
#pragma once

#include <wx/control.h>

namespace tessaly::ui::wx {

class SunkenLabel final : public wxControl {
 public:
  SunkenLabel(wxWindow* parent, wxWindowID id, const wxRect& rect, int alignment);
  void SetLabel(const wxString& label) override;
  // A label, like the toolkit's own: Tab and clicks pass it by.
  bool AcceptsFocus() const override { return false; }

 private:
  void OnPaint(wxPaintEvent& event);
  wxSize DoGetBestSize() const override { return GetSize(); }

  int alignment_;
};

}  // namespace tessaly::ui::wx
