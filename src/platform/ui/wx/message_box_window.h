// A message box as the shop floor knew it: the exclamation or question
// icon its type asks for (from the desktop's icon theme; the toolkit's own
// boxes draw none), its text in the dialogs' font, buttons of the dialogs'
// size, and a title that fits.
#pragma once

#include <string_view>

#include <wx/msgdlg.h>

namespace tessaly::ui::wx {

class MessageBoxWindow final : public wxMessageDialogBase {
 public:
  // `type` is MB_* of automation.h.
  MessageBoxWindow(wxWindow* owner, std::string_view text, std::string_view caption,
                   unsigned type);

  // Shows the box until a button is pressed; that button (IDOK, IDYES...),
  // 0 for a box closed another way.
  int Ask();

 private:
  unsigned type_;
};

}  // namespace tessaly::ui::wx
