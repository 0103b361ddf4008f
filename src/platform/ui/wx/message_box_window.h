// A message box as the shop floor knew it: the exclamation or question
// icon its type asks for (from the desktop's icon theme; the toolkit's own
// boxes draw none), its text in the dialogs' font, buttons of the dialogs'
// size, and a title that fits; at a text scale that would not fit the
// screen, at the largest one that does.
#pragma once

#include <string_view>

#include <wx/gdicmn.h>
#include <wx/msgdlg.h>

namespace tessaly::ui::wx {

class MessageBoxWindow final : public wxMessageDialogBase {
 public:
  // `type` is MB_* of automation.h; `scale` the host's text scale.
  MessageBoxWindow(wxWindow* owner, std::string_view text, std::string_view caption,
                   unsigned type, double scale);

  // Shows the box until a button is pressed; that button (IDOK, IDYES...),
  // 0 for a box ended another way (its display gone).
  int Ask();

 private:
  // Lays the box out anew at the text `scale`; its client size.
  wxSize LayOut(double scale);

  unsigned type_;
  double laid_out_at_ = 0;
};

}  // namespace tessaly::ui::wx
