// The window of one dialog, built from its template: every control at its
// rectangle in dialog units, in the template's order (which is the tab
// order). It mirrors the dialog's model and hands a person's input back to
// it as queued messages; it never decides anything itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "dialog_units.h"
#include "platform/ui/window_backend.h"

namespace tessaly::ui::wx {

class DialogWindow final : public wxDialog {
 public:
  // `scale` is the host's text scale.
  DialogWindow(DialogView& view, wxWindow* owner, double scale);

  // Brings the window up to date with what changed in the model since the
  // last call.
  void Mirror();
  // While a dialog opened on top of this one runs: no input, and back
  // afterwards with the focus where it was.
  void Suspend();
  void Resume();

 private:
  // The text `scale`, lowered where the window would not fit on the screen
  // of `owner` (its title's width included).
  double FittingScale(double scale, const wxWindow* owner) const;
  wxWindow* MakeControl(const Control& control, const wxRect& rect);
  // As wide as the title needs, never narrower than the template; the
  // controls stay centred.
  void FitTitle();
  // Lines up the lists' columns under the right-aligned headings above them.
  void AlignColumnsUnderHeadings();
  // False when the control's model had not changed.
  bool MirrorControl(std::size_t index, const Control& now);
  // How much of `inserted` the multi-line edit of control `index` takes
  // before it reaches its limit (single-line edits keep their own).
  std::size_t RoomForTyping(std::size_t index, const wxTextCtrl& edit,
                            std::string_view inserted) const;
  void MirrorFocus();
  void OnCharHook(wxKeyEvent& event);
  bool PressMnemonic(int key);
  // The template index of `window`, -1 when it is none of the controls.
  int IndexOf(const wxWindow* window) const;
  const Control* DefaultButton() const;
  wxWindow* FirstTabStop() const;

  DialogView& view_;
  BaseUnits units_;
  std::vector<wxWindow*> widgets_;  // by template index
  std::vector<Control> shown_;      // the model as last mirrored
  std::string title_;
  int shifted_ = 0;  // pixels the controls moved right for the title
  int focus_moves_ = 0;
  wxWindow* focus_before_suspend_ = nullptr;
  bool mirroring_ = false;  // a change the window makes itself is no input
};

}  // namespace tessaly::ui::wx
