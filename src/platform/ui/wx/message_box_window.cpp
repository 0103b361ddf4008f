/*
 * Turns an MB_* type into a set of buttons, an icon and an escape action, and builds the box from
 * child controls at a text scale that fits the screen. ButtonsOf is the one source for the style,
 * the escape button and the button row, so these agree. The constructor creates the window first,
 * then hands LayOut to the search for a fitting scale; LayOut can run repeatedly because it
 * rebuilds all the children. Ask then runs the box modally and translates the toolkit's result
 * back.
 */
#include "message_box_window.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_units.h"
#include "platform/ui/automation.h"
#include "toolkit.h"

namespace tessaly::ui::wx {

namespace {

// The layout in dialog units, as the dialog manager draws its boxes.
constexpr int kPointSize = 8;
constexpr int kMarginX = 10;
constexpr int kMarginY = 8;
constexpr int kIconUnits = 20;  // high: 32 pixels with the standard font
constexpr int kIconGap = 8;
constexpr int kTextWidthUnits = 250;  // longer texts break into lines
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;
constexpr int kButtonsAbove = 10;

struct ButtonSpec {
  int id;
  const char* label;
};

// The low four bits choose the set, and an unlisted value gets OK alone, so the result is never
// empty. The order counts: buttons stand left to right in it, and the first becomes the default.
std::vector<ButtonSpec> ButtonsOf(unsigned type) {
  const ButtonSpec ok{wxID_OK, "OK"};
  const ButtonSpec cancel{wxID_CANCEL, "Cancel"};
  const ButtonSpec yes{wxID_YES, "&Yes"};
  const ButtonSpec no{wxID_NO, "&No"};
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      return {ok, cancel};
    case MB_YESNOCANCEL:
      return {yes, no, cancel};
    case MB_YESNO:
      return {yes, no};
    default:
      return {ok};
  }
}

long MessageStyle(unsigned type) {
  long style = 0;
  for (const ButtonSpec& button : ButtonsOf(type)) {
    // Yes stands for the pair, since ButtonsOf never gives it without No.
    if (button.id == wxID_OK) style |= wxOK;
    if (button.id == wxID_CANCEL) style |= wxCANCEL;
    if (button.id == wxID_YES) style |= wxYES_NO;
  }
  switch (type & 0xF0) {
    case MB_ICONQUESTION:
      return style | wxICON_QUESTION;
    case MB_ICONEXCLAMATION:
      return style | wxICON_EXCLAMATION;
    default:
      return style | wxICON_NONE;
  }
}

// Escape and the window manager's close cancel a box with Cancel and
// confirm one with only OK; Yes and No must be answered.
int EscapeOf(unsigned type) {
  int escape = wxID_NONE;
  for (const ButtonSpec& button : ButtonsOf(type)) {
    // Cancel wins wherever it stands: with OK and Cancel, OK is taken first and then replaced. Yes
    // and No match neither test, so wxID_NONE remains.
    if (button.id == wxID_CANCEL || (button.id == wxID_OK && escape == wxID_NONE)) {
      escape = button.id;
    }
  }
  return escape;
}

// An empty id means no icon; LayOut then starts the text at the left margin.
wxArtID IconOf(unsigned type) {
  switch (type & 0xF0) {
    case MB_ICONQUESTION:
      return wxART_QUESTION;
    case MB_ICONEXCLAMATION:
      return wxART_WARNING;
    default:
      return wxArtID();
  }
}

// The button pressed; 0 for a box closed another way.
int Answer(int wx_result, unsigned type) {
  // OK and Cancel count only if the box has that button: wxID_CANCEL from a Yes/No box gives 0,
  // not IDCANCEL.
  const unsigned buttons = type & 0x0F;
  switch (wx_result) {
    case wxID_OK:
      if (buttons == MB_OK || buttons == MB_OKCANCEL) return IDOK;
      break;
    case wxID_CANCEL:
      if (buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL) return IDCANCEL;
      break;
    case wxID_YES:
      return IDYES;
    case wxID_NO:
      return IDNO;
    default:
      break;
  }
  return 0;
}

}  // namespace

MessageBoxWindow::MessageBoxWindow(wxWindow* owner, std::string_view text,
                                   std::string_view caption, unsigned type, double scale)
    : wxMessageDialogBase(owner, wxString::FromUTF8(std::string(text)),
                          wxString::FromUTF8(std::string(caption)), MessageStyle(type)),
      type_(type) {
  const int escape = EscapeOf(type);
  // The base constructor only stores the texts and style; the native window exists from here on,
  // and the styling calls below need its handle.
  Create(m_parent, wxID_ANY, GetCaption(), wxDefaultPosition, wxDefaultSize,
         wxCAPTION | (escape == wxID_NONE ? 0 : wxSYSTEM_MENU | wxCLOSE_BOX));
  UseCompactStyle(*this);
  KeepMnemonicsShown(*this);
  SetEscapeId(escape);
  // A box with nothing to escape to has no close box, but a window manager
  // may still ask it to close (Alt+F4): it stays until Yes or No.
  Bind(wxEVT_CLOSE_WINDOW, [escape](wxCloseEvent& event) {
    if (escape == wxID_NONE && event.CanVeto()) {
      event.Veto();
    } else {
      event.Skip();
    }
  });
  // Each trial really lays the box out, and the last one tried need not be the one chosen.
  // laid_out_at_ tells whether the children already match the result or must be built once more.
  const double fitting = ScaleThatFits(scale, RoomOnScreen(*this, m_parent),
                                       [this](double at) { return LayOut(at); });
  if (fitting != laid_out_at_) LayOut(fitting);
  CentreOnParent();
}

wxSize MessageBoxWindow::LayOut(double scale) {
  // Without this, each further layout would stack a second set of controls on the first.
  DestroyChildren();
  laid_out_at_ = scale;
  SetFont(DialogFont(kPointSize, scale));
  const BaseUnits units = MeasureBaseUnits(GetFont());

  int text_left = ToPixelsX(kMarginX, units);
  int content_height = 0;
  const wxArtID icon = IconOf(type_);
  if (!icon.empty()) {
    // Both sides come from the vertical unit, so the icon stays square.
    const int side = ToPixelsY(kIconUnits, units);
    new wxStaticBitmap(this, wxID_ANY,
                       wxArtProvider::GetBitmapBundle(icon, wxART_MESSAGE_BOX, wxSize(side, side)),
                       wxPoint(text_left, ToPixelsY(kMarginY, units)), wxSize(side, side));
    text_left += side + ToPixelsX(kIconGap, units);
    content_height = side;
  }
  auto* message = new wxStaticText(this, wxID_ANY, wxString());
  // SetLabelText shows an ampersand in the message as it is, not as a mnemonic. Wrap breaks the
  // label already set, so it comes after, and the size is measured last.
  message->SetLabelText(GetMessage());
  message->Wrap(ToPixelsX(kTextWidthUnits, units));
  const wxSize text_size = message->GetBestSize();
  content_height = std::max(content_height, text_size.y);
  // The text is centred against a taller icon: 16 pixels of text beside a 32 pixel icon start 8
  // pixels lower.
  message->SetSize(text_left, ToPixelsY(kMarginY, units) + (content_height - text_size.y) / 2,
                   text_size.x, text_size.y);

  const std::vector<ButtonSpec> specs = ButtonsOf(type_);
  const wxSize button(ToPixelsX(kButtonWidth, units), ToPixelsY(kButtonHeight, units));
  const int gap = ToPixelsX(kButtonGap, units);
  // One gap fewer than buttons: three of 50 pixels with gaps of 6 take 3 * 56 - 6 = 162.
  const int row = static_cast<int>(specs.size()) * (button.x + gap) - gap;
  const int margin = ToPixelsX(kMarginX, units);
  const int width = std::max({text_left + text_size.x + margin, row + 2 * margin,
                              TitleWidth(GetCaption())});
  const int buttons_top = ToPixelsY(kMarginY + kButtonsAbove, units) + content_height;
  int left = (width - row) / 2;
  for (const ButtonSpec& spec : specs) {
    auto* pressed = new wxButton(this, spec.id, spec.label, wxPoint(left, buttons_top), button,
                                 wxBU_EXACTFIT);
    // The button's id becomes ShowModal's result, which Answer translates.
    pressed->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { EndModal(event.GetId()); });
    left += button.x + gap;
  }
  // The first button is the default one, and has the focus.
  auto* first = static_cast<wxButton*>(FindWindow(specs.front().id));
  first->SetDefault();
  first->SetFocus();
  const wxSize client(width, buttons_top + button.y + ToPixelsY(kMarginY, units));
  SetClientSize(client);
  return client;
}

int MessageBoxWindow::Ask() { return Answer(ShowModal(), type_); }

}  // namespace tessaly::ui::wx
