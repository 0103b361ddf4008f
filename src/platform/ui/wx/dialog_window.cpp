/*
 * Shows one dialog model as a toolkit window and keeps the two in step. The constructor makes one
 * widget for each control in the model's order, so one index finds a control in the model, in
 * widgets_ and in shown_, the copy last put on screen. What the person does goes to the model
 * through view_. Changes come back through Mirror, which compares the model with shown_ and writes
 * the differences into the widgets, with mirroring_ set meanwhile so that handlers testing it do
 * not report them as input. While an inner dialog is open, Suspend and Resume disable this window
 * and restore its focus.
 */
#include "dialog_window.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>

#include "line_list.h"
#include "sunken_label.h"
#include "toolkit.h"

namespace tessaly::ui::wx {

namespace {

// The close box comes with the system menu bit. A click on it arrives as wxEVT_CLOSE_WINDOW, which
// the constructor turns into IDCANCEL.
long WindowStyle(unsigned dialog_style) {
  long style = 0;
  if (dialog_style & dialog_style::kCaption) style |= wxCAPTION;
  if (dialog_style & dialog_style::kSystemMenu) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
  return style;
}

bool IsMultiline(const Control& control) {
  return control.kind == ControlKind::kEdit && (control.style & style::kMultiline);
}

std::string Uppercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the text just put in, so turning "\n" into "\r\n" does not find its
  // own new "\n" again. `from` must not be empty, or the loop would not end.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The model keeps a multi-line edit's breaks as CR LF, as the edit control
// of the dialog manager gives them; the toolkit's edit breaks with LF.
wxString ToWidget(const Control& control, const std::string& text) {
  std::string shown = IsMultiline(control) ? Replace(text, "\r\n", "\n") : text;
  if (control.style & style::kUppercase) shown = Uppercase(shown);
  return wxString::FromUTF8(shown);
}

// The way back from ToWidget: a multi-line "a\r\nb" is shown as "a\nb" and read as "a\r\nb" again.
// MirrorControl relies on this when it compares an edit's value with the model's text.
std::string FromWidget(const Control& control, const wxString& value) {
  std::string text = value.utf8_string();
  if (control.style & style::kUppercase) text = Uppercase(text);
  return IsMultiline(control) ? Replace(text, "\n", "\r\n") : text;
}

// The bytes of `inserted` (UTF-8 from the edit) that fit into `room`
// characters as the model counts them: a line break takes two (CR LF).
std::size_t FittingPart(std::string_view inserted, std::size_t room) {
  // Whole characters are taken, their length read from the lead byte, so a cut never splits one.
  // With room for 4, "é\na" gives 3 bytes: "é" costs 2, the break costs 2, and nothing is left for
  // "a".
  std::size_t taken = 0;
  while (taken < inserted.size()) {
    const auto lead = static_cast<unsigned char>(inserted[taken]);
    const std::size_t bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t cost = lead == '\n' ? 2 : bytes;
    if (cost > room) break;
    room -= cost;
    taken += bytes;
  }
  // A sequence cut short at the end of `inserted` may have counted bytes that are not there.
  return std::min(taken, inserted.size());
}

// A multi-line edit breaks its lines at its width (between words, or
// inside a word longer than a line), as the dialog manager's edits without
// horizontal scrolling do; it scrolls down only when its template says so.
long EditStyle(unsigned control_style) {
  long style = 0;
  if (control_style & style::kMultiline) {
    style |= wxTE_MULTILINE;
    if (!(control_style & style::kVerticalScroll)) style |= wxTE_NO_VSCROLL;
  }
  if (control_style & style::kReadOnly) style |= wxTE_READONLY;
  return style;
}

long TextAlignment(unsigned style) {
  if (style & style::kCentered) return wxALIGN_CENTRE_HORIZONTAL;
  if (style & style::kRight) return wxALIGN_RIGHT;
  return wxALIGN_LEFT;
}

// A fixed label's '&' marks its mnemonic; a text the dialog puts into a
// control (a name, a count) is shown as it is.
void SetStaticText(wxControl& label, const Control& control, bool fixed) {
  const wxString text = ToWidget(control, control.text);
  if (fixed) {
    label.SetLabel(text);
  } else {
    label.SetLabelText(text);
  }
}

// The letter after a single '&', lower case; 0 for none.
int MnemonicOf(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return std::tolower(static_cast<unsigned char>(text[i + 1]));
    // "&&" stands for a plain ampersand, so both are stepped over: "R&&D &Save" gives 's'.
    ++i;
  }
  return 0;
}

// Whether a control's model is as the window last showed it.
bool Same(const Control& was, const Control& now) {
  // MirrorControl returns early when this is true, so any further field it is to show must be
  // compared here too, or a change to that field alone would not reach the window.
  return was.text == now.text && was.checked == now.checked && was.limit == now.limit &&
         was.sel_start == now.sel_start && was.sel_end == now.sel_end && was.lines == now.lines &&
         was.line_selected == now.line_selected && was.current == now.current &&
         was.tab_stops == now.tab_stops;
}

bool TakesFocus(const Control& control) {
  return control.kind != ControlKind::kStatic && control.kind != ControlKind::kGroupBox;
}

// A drop-down list's template height is that of its open list; closed, it
// is as tall as the edits beside it.
constexpr int kClosedComboUnits = 12;

// A heading stands right above its list, within one line.
constexpr int kHeadingReachUnits = 8;

// Both rectangles are in dialog units. For a list at y = 30, a right-aligned label qualifies when
// its bottom lies from 22 to 30 and it does not reach past the list on either side.
bool IsHeadingOf(const ControlTemplate& label, const ControlTemplate& list) {
  const Rect& above = label.rect;
  const Rect& below = list.rect;
  const int bottom = above.y + above.height;
  return label.kind == ControlKind::kStatic && (label.style & style::kRight) &&
         bottom <= below.y && bottom + kHeadingReachUnits >= below.y && above.x >= below.x &&
         above.x + above.width <= below.x + below.width;
}

}  // namespace

DialogWindow::DialogWindow(DialogView& view, wxWindow* owner, double scale)
    : wxDialog(owner, wxID_ANY, wxString::FromUTF8(view.Title()), wxDefaultPosition,
               wxDefaultSize, WindowStyle(view.Template().style)),
      view_(view),
      title_(view.Title()) {
  UseCompactStyle(*this);
  KeepMnemonicsShown(*this);
  const DialogTemplate& tpl = view.Template();
  // The font comes first: units_ is measured from it, and the client size, the widgets' rectangles
  // and the list boxes all use units_. Widgets made later also inherit it from the window.
  SetFont(DialogFont(tpl.point_size, FittingScale(scale, owner)));
  units_ = MeasureBaseUnits(GetFont());
  SetClientSize(ToPixels(tpl.rect, units_).GetSize());
  const std::vector<Control>& controls = view.Controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Rect rect = i < tpl.controls.size() ? tpl.controls[i].rect : Rect{};
    // The widget must be in widgets_ before MirrorControl looks it up there. shown_ is still empty
    // during this loop, which is how MirrorControl knows a first showing and fills in everything.
    widgets_.push_back(MakeControl(controls[i], ToPixels(rect, units_)));
    MirrorControl(i, controls[i]);
  }
  shown_ = controls;
  AlignColumnsUnderHeadings();
  FitTitle();
  Bind(wxEVT_CHAR_HOOK, &DialogWindow::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // The window does not close itself: the model gets the cancel command, and the window goes
    // when the backend's CloseWindow destroys it.
    if (event.CanVeto()) event.Veto();
    view_.Command(IDCANCEL);
  });
  if (owner != nullptr) {
    CentreOnParent();
  } else {
    CentreOnScreen();
  }
  Show();
  // The count is noted as seen, so a later Mirror leaves the focus where the person moved it until
  // the model moves it again.
  focus_moves_ = view.FocusMoves();
  wxWindow* first = view.Focus() == kNoId ? FirstTabStop() : nullptr;
  if (first != nullptr) {
    first->SetFocus();
  } else {
    focus_moves_ = -1;  // the dialog chose a field: follow it
    MirrorFocus();
  }
}

// Makes the widget and ties its events to the model by the control's id. Buttons, check boxes and
// group boxes get their text here; statics, edits and lists start empty and are filled by the
// MirrorControl call that follows. The window, as parent, owns the widget.
wxWindow* DialogWindow::MakeControl(const Control& control, const wxRect& rect) {
  const wxWindowID id = control.id == kNoId ? wxID_ANY : control.id;
  const int model_id = control.id;
  switch (control.kind) {
    case ControlKind::kPushButton: {
      auto* button = new wxButton(this, id, wxString::FromUTF8(control.text), rect.GetPosition(),
                                  rect.GetSize(), wxBU_EXACTFIT);
      if (control.style & style::kDefaultButton) button->SetDefault();
      button->Bind(wxEVT_BUTTON, [this, model_id](wxCommandEvent&) { view_.Click(model_id); });
      return button;
    }
    case ControlKind::kCheckBox: {
      auto* check = new wxCheckBox(this, id, wxString::FromUTF8(control.text), rect.GetPosition(),
                                   rect.GetSize());
      check->Bind(wxEVT_CHECKBOX, [this, model_id](wxCommandEvent&) {
        if (!mirroring_) view_.Click(model_id);
      });
      return check;
    }
    case ControlKind::kGroupBox:
      return new wxStaticBox(this, id, wxString::FromUTF8(control.text), rect.GetPosition(),
                             rect.GetSize());
    case ControlKind::kEdit: {
      auto* edit = new wxTextCtrl(this, id, wxString(), rect.GetPosition(), rect.GetSize(),
                                  EditStyle(control.style));
      // The constructor appends the widget only after this returns, so the present size is the
      // index it will have.
      const std::size_t index = widgets_.size();
      // A multi-line edit is limited as text goes in, because its breaks count double in the
      // model; a single-line edit gets its limit from SetMaxLength in MirrorControl.
      if (IsMultiline(control)) {
        if (control.style & style::kVerticalScroll) ShowScrollBarsBesideContent(*edit);
        LimitInsertions(*edit, [this, edit, index](std::string_view inserted) {
          return RoomForTyping(index, *edit, inserted);
        });
      }
      edit->Bind(wxEVT_TEXT, [this, edit, index, model_id](wxCommandEvent&) {
        if (!mirroring_) view_.Type(model_id, FromWidget(view_.Controls()[index], edit->GetValue()));
      });
      return edit;
    }
    case ControlKind::kListBox:
      return new LineList(
          this, id, rect, control.style, units_,
          [this, model_id](int line) { view_.SelectLine(model_id, line); },
          [this, model_id](int line) { view_.DoubleClickLine(model_id, line); });
    case ControlKind::kComboBox: {
      // The template's height is passed over: 12 units at a line height of 13 pixels make 156 / 8,
      // rounded to 20 pixels.
      auto* choice = new wxChoice(this, id, rect.GetPosition(),
                                  wxSize(rect.width, ToPixelsY(kClosedComboUnits, units_)));
      choice->Bind(wxEVT_CHOICE, [this, choice, model_id](wxCommandEvent&) {
        if (!mirroring_) view_.SelectLine(model_id, choice->GetSelection());
      });
      return choice;
    }
    case ControlKind::kStatic:
      break;
  }
  if (control.style & style::kSunken) {
    return new SunkenLabel(this, id, rect, static_cast<int>(TextAlignment(control.style)));
  }
  // Without wxST_NO_AUTORESIZE the label would take the size of each new text, and centred or
  // right-aligned text would lose the rectangle it is aligned in.
  return new wxStaticText(this, id, wxString(), rect.GetPosition(), rect.GetSize(),
                          TextAlignment(control.style) | wxST_NO_AUTORESIZE);
}

// Each scale tried is measured with the real font, since text does not grow evenly. At scale 2, a
// window of 1200 by 900 in a room of 1000 by 1000 is tried next at 2 * 0.833 * 0.98, about 1.63.
// The title's width is measured once, as it depends on the desktop's font and not on this scale.
double DialogWindow::FittingScale(double scale, const wxWindow* owner) const {
  const DialogTemplate& tpl = view_.Template();
  const int title = TitleWidth(GetTitle());
  return ScaleThatFits(scale, RoomOnScreen(*this, owner), [&tpl, title](double at) {
    const wxSize size =
        ToPixels(tpl.rect, MeasureBaseUnits(DialogFont(tpl.point_size, at))).GetSize();
    return wxSize(std::max(size.x, title), size.y);
  });
}

// Widens the window when the title needs more than the template's width, and keeps the controls
// centred. shifted_ holds the shift already applied, so a new title moves them by the difference
// only: with a template 300 wide, a title of 360 shifts them by 30, and a later one of 320 moves
// them back by 20.
void DialogWindow::FitTitle() {
  const int template_width = ToPixels(view_.Template().rect, units_).width;
  const int width = std::max(template_width, TitleWidth(GetTitle()));
  const int shift = (width - template_width) / 2 - shifted_;
  SetClientSize(width, GetClientSize().y);
  if (shift == 0) return;
  for (wxWindow* widget : widgets_) widget->Move(widget->GetPosition() + wxPoint(shift, 0));
  shifted_ += shift;
}

void DialogWindow::AlignColumnsUnderHeadings() {
  const std::vector<ControlTemplate>& controls = view_.Template().controls;
  for (std::size_t list = 0; list < controls.size() && list < widgets_.size(); ++list) {
    if (controls[list].kind != ControlKind::kListBox) continue;
    const int list_left = ToPixels(controls[list].rect, units_).x;
    for (const ControlTemplate& label : controls) {
      if (!IsHeadingOf(label, controls[list])) continue;
      const wxRect heading = ToPixels(label.rect, units_);
      // Positions are relative to the list's left edge, so FitTitle's shift does not disturb them.
      // GetRight is the last pixel inside, hence the 1: a heading at 40, 50 wide, over a list at
      // 10 gives 30 and 80.
      static_cast<LineList*>(widgets_[list])->AlignUnderHeading(heading.x - list_left,
                                                               heading.GetRight() + 1 - list_left);
    }
  }
}

// Answers how many bytes of `inserted` the edit may take. The text already there is counted in the
// model's form: "ab\ncd" uses 6 of a limit of 10, which leaves 4. A text at or over its limit
// leaves 0, so the unsigned difference cannot wrap. A limit of 0 or less means none.
std::size_t DialogWindow::RoomForTyping(std::size_t index, const wxTextCtrl& edit,
                                        std::string_view inserted) const {
  const Control& model = view_.Controls()[index];
  // The dialog's own texts are shown whole, as the model holds them.
  if (mirroring_ || model.limit <= 0) return inserted.size();
  const std::size_t limit = static_cast<std::size_t>(model.limit);
  const std::size_t used = FromWidget(model, edit.GetValue()).size();
  return FittingPart(inserted, used < limit ? limit - used : 0);
}

// Brings one widget up to its model and answers whether anything differed. It does not update
// shown_; its callers do, once all controls are through.
bool DialogWindow::MirrorControl(std::size_t index, const Control& now) {
  wxWindow* widget = widgets_[index];
  const Control* was = index < shown_.size() ? &shown_[index] : nullptr;
  const bool first = was == nullptr;
  const DialogTemplate& tpl = view_.Template();
  const bool fixed = index < tpl.controls.size() && tpl.controls[index].id == kNoId;
  if (!first && Same(*was, now)) return false;
  // Each case must leave the switch by `break`: a return from inside would keep mirroring_ set,
  // and the handlers would ignore what the person does from then on.
  mirroring_ = true;
  switch (now.kind) {
    case ControlKind::kStatic:
      if (first || was->text != now.text) {
        SetStaticText(*static_cast<wxControl*>(widget), now, fixed);
      }
      break;
    case ControlKind::kPushButton:
    case ControlKind::kGroupBox:
      // The first showing needs nothing here, since MakeControl gave the widget its text.
      if (!first && was->text != now.text) widget->SetLabel(wxString::FromUTF8(now.text));
      break;
    case ControlKind::kCheckBox: {
      auto* check = static_cast<wxCheckBox*>(widget);
      if (!first && was->text != now.text) check->SetLabel(wxString::FromUTF8(now.text));
      if (check->GetValue() != now.checked) check->SetValue(now.checked);
      break;
    }
    case ControlKind::kEdit: {
      auto* edit = static_cast<wxTextCtrl*>(widget);
      if (first || was->limit != now.limit) {
        // Zero lifts the toolkit's limit, in line with RoomForTyping; a negative limit is raised
        // to 0 because the cast would make it huge.
        if (!IsMultiline(now)) edit->SetMaxLength(static_cast<unsigned long>(std::max(0, now.limit)));
      }
      const bool text_changed = first || was->text != now.text;
      // What the person typed comes back as the model's text: leave the
      // edit (and its caret) alone then.
      const bool typed = text_changed && FromWidget(now, edit->GetValue()) == now.text;
      // ChangeValue, unlike SetValue, sends no wxEVT_TEXT.
      if (text_changed && !typed) edit->ChangeValue(ToWidget(now, now.text));
      if (!first && !typed && (was->sel_start != now.sel_start || was->sel_end != now.sel_end)) {
        edit->SetSelection(now.sel_start, now.sel_end);
      }
      break;
    }
    case ControlKind::kListBox:
      if (first || was->lines != now.lines || was->line_selected != now.line_selected ||
          was->current != now.current || was->tab_stops != now.tab_stops) {
        static_cast<LineList*>(widget)->ShowModel(now);
      }
      break;
    case ControlKind::kComboBox: {
      auto* choice = static_cast<wxChoice*>(widget);
      if (first || was->lines != now.lines) {
        choice->Clear();
        for (const std::string& line : now.lines) choice->Append(wxString::FromUTF8(line));
      }
      if (choice->GetSelection() != now.current) choice->SetSelection(now.current);
      break;
    }
  }
  mirroring_ = false;
  return true;
}

void DialogWindow::Mirror() {
  if (view_.Title() != title_) {
    title_ = view_.Title();
    SetTitle(wxString::FromUTF8(title_));
    FitTitle();
  }
  const std::vector<Control>& controls = view_.Controls();
  const std::size_t count = std::min(controls.size(), widgets_.size());
  bool changed = false;
  // `|=` calls MirrorControl for every control; with `||` the ones after the first change would be
  // skipped.
  for (std::size_t i = 0; i < count; ++i) changed |= MirrorControl(i, controls[i]);
  if (changed) shown_ = controls;
  // The focus comes after the texts, because the selection it sets refers to the new text.
  MirrorFocus();
  // Painted now, not when the toolkit next gets to it: a transfer may go on
  // (or pause) before the library's loop lets the toolkit run again.
  if (changed) Update();
}

// Compares the count of moves and not the field, so a dialog that sends the focus to the same
// field again still gets its text selected, while a person's own move is not undone at each
// Mirror.
void DialogWindow::MirrorFocus() {
  if (view_.FocusMoves() == focus_moves_) return;
  focus_moves_ = view_.FocusMoves();
  const std::vector<Control>& controls = view_.Controls();
  for (std::size_t i = 0; i < controls.size() && i < widgets_.size(); ++i) {
    if (controls[i].id != view_.Focus()) continue;
    if (FindFocus() != widgets_[i]) widgets_[i]->SetFocus();
    if (controls[i].kind == ControlKind::kEdit) {
      static_cast<wxTextCtrl*>(widgets_[i])->SetSelection(controls[i].sel_start, controls[i].sel_end);
    }
    return;
  }
}

void DialogWindow::Suspend() {
  // The focus is read before Disable, which would take it away. When it is on none of the
  // controls, the first tab stop is remembered instead.
  const int index = IndexOf(FindFocus());
  focus_before_suspend_ = index >= 0 ? widgets_[static_cast<std::size_t>(index)] : FirstTabStop();
  Disable();
}

void DialogWindow::Resume() {
  // A disabled window cannot take the focus, so enabling comes first.
  Enable();
  Raise();
  if (focus_before_suspend_ != nullptr) focus_before_suspend_->SetFocus();
}

// Climbs from `window` through its parents, because a widget made of several windows may have the
// focus in an inner one. Gives -1 for null and for a window outside the controls.
int DialogWindow::IndexOf(const wxWindow* window) const {
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    for (const wxWindow* w = window; w != nullptr && w != this; w = w->GetParent()) {
      if (w == widgets_[i]) return static_cast<int>(i);
    }
  }
  return -1;
}

const Control* DialogWindow::DefaultButton() const {
  for (const Control& control : view_.Controls()) {
    if (control.kind == ControlKind::kPushButton && (control.style & style::kDefaultButton)) {
      return &control;
    }
  }
  return nullptr;
}

wxWindow* DialogWindow::FirstTabStop() const {
  const std::vector<Control>& controls = view_.Controls();
  for (std::size_t i = 0; i < controls.size() && i < widgets_.size(); ++i) {
    if (TakesFocus(controls[i]) && widgets_[i]->IsEnabled()) return widgets_[i];
  }
  return nullptr;
}

// Keys as the dialog manager reads them: Escape cancels; Enter presses the
// focused push button, else the default one (in a multi-line edit too,
// where Ctrl+Enter breaks the line); Alt and a letter acts on its mnemonic.
void DialogWindow::OnCharHook(wxKeyEvent& event) {
  // This hook sees a key before the focused widget does. A key handled here returns without Skip,
  // so the widget never gets it; others are passed on.
  const int key = event.GetKeyCode();
  if (key == WXK_ESCAPE) {
    view_.Command(IDCANCEL);
    return;
  }
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    const int index = IndexOf(FindFocus());
    const Control* focused = index >= 0 ? &view_.Controls()[static_cast<std::size_t>(index)] : nullptr;
    if (focused != nullptr && IsMultiline(*focused) && event.ControlDown()) {
      // Written as if typed, so the edit's wxEVT_TEXT handler brings the break to the model.
      static_cast<wxTextCtrl*>(widgets_[static_cast<std::size_t>(index)])->WriteText("\n");
      return;
    }
    if (focused != nullptr && focused->kind == ControlKind::kPushButton) {
      view_.Click(focused->id);
    } else if (const Control* button = DefaultButton()) {
      view_.Click(button->id);
    } else {
      view_.Command(IDOK);
    }
    return;
  }
  // The test for 128 must precede isalnum, which is undefined for the toolkit's larger key codes.
  // Letters arrive in upper case and are lowered to match MnemonicOf.
  if (event.AltDown() && key < 128 && std::isalnum(key) && PressMnemonic(std::tolower(key))) return;
  event.Skip();
}

// The first control in order with this mnemonic decides. False lets OnCharHook pass the key on, as
// when a label has no field after it.
bool DialogWindow::PressMnemonic(int key) {
  const std::vector<Control>& controls = view_.Controls();
  for (std::size_t i = 0; i < controls.size() && i < widgets_.size(); ++i) {
    if (MnemonicOf(controls[i].text) != key) continue;
    switch (controls[i].kind) {
      case ControlKind::kPushButton:
      case ControlKind::kCheckBox:
        view_.Click(controls[i].id);
        return true;
      case ControlKind::kStatic:
      case ControlKind::kGroupBox:
        // A label's mnemonic moves to the field that follows it.
        for (std::size_t next = i + 1; next < controls.size() && next < widgets_.size(); ++next) {
          if (TakesFocus(controls[next])) {
            widgets_[next]->SetFocus();
            return true;
          }
        }
        return false;
      default:
        widgets_[i]->SetFocus();
        return true;
    }
  }
  return false;
}

}  // namespace tessaly::ui::wx
