#include "dialog_units.h"

#include <wx/dcmemory.h>
#include <wx/fontenum.h>
#include <wx/settings.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tessaly::ui::wx {

namespace {

constexpr const char* kStandIn = "Nimbus Sans";
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 4;
// A title bar's buttons (close, maximize, minimize) are about one and a
// half of its lines wide each; a line's height is left free at either end.
constexpr int kTitleBarButtons = 3;

// x * numerator / denominator, rounded to the nearest, as MulDiv does.
int MulDiv(int x, int numerator, int denominator) {
  const long long product = static_cast<long long>(x) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

wxSize TextExtent(const wxFont& font, const wxString& text) {
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(font);
  return dc.GetTextExtent(text);
}

}  // namespace

wxFont DialogFont(const DialogTemplate& tpl) { return DialogFont(tpl.point_size); }

wxFont DialogFont(int point_size) {
  wxFont font(wxFontInfo(point_size * UiScale()).Family(wxFONTFAMILY_SWISS));
  if (wxFontEnumerator::IsValidFacename(kStandIn)) font.SetFaceName(kStandIn);
  return font;
}

double UiScale() {
  const char* given = std::getenv("TESSALY_UI_SCALE");
  if (given == nullptr) return 1;
  // Read whatever the locale's decimal point: the host's locale is its own.
  const char* end = given + std::strlen(given);
  double scale = 0;
  const auto [stop, error] = std::from_chars(given, end, scale);
  const bool number = error == std::errc() && stop == end && std::isfinite(scale);
  return number && scale >= kMinScale && scale <= kMaxScale ? scale : 1;
}

int TitleWidth(const wxString& title) {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
  const wxSize text = TextExtent(font, title);
  return text.x + kTitleBarButtons * text.y * 3 / 2 + 2 * text.y;
}

BaseUnits MeasureBaseUnits(const wxFont& font) {
  const wxSize letters = TextExtent(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return BaseUnits{(letters.x / 26 + 1) / 2, letters.y};
}

wxRect ToPixels(const Rect& rect, BaseUnits units) {
  return wxRect(MulDiv(rect.x, units.x, 4), MulDiv(rect.y, units.y, 8),
                MulDiv(rect.width, units.x, 4), MulDiv(rect.height, units.y, 8));
}

int ToPixelsX(int dialog_units, BaseUnits units) { return MulDiv(dialog_units, units.x, 4); }

int ToPixelsY(int dialog_units, BaseUnits units) { return MulDiv(dialog_units, units.y, 8); }

}  // namespace tessaly::ui::wx
