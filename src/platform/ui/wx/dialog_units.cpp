#include "dialog_units.h"

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/fontenum.h>
#include <wx/settings.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/message_box.h"

namespace tessaly::ui::wx {

namespace {

constexpr const char* kStandIn = "Nimbus Sans";
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 4;
// A window that does not fit is tried again at a scale lowered in
// proportion, and a little more: text grows in whole pixels.
constexpr double kFitMargin = 0.98;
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

wxFont DialogFont(int point_size, double scale) {
  wxFont font(wxFontInfo(point_size * scale).Family(wxFONTFAMILY_SWISS));
  if (wxFontEnumerator::IsValidFacename(kStandIn)) font.SetFaceName(kStandIn);
  return font;
}

double HostTextScale::Now() {
  const char* given = std::getenv("TESSALY_UI_SCALE");
  if (given == nullptr) return 1;
  // Read whatever the locale's decimal point: the host's locale is its own.
  const char* end = given + std::strlen(given);
  double scale = 0;
  const auto [stop, error] = std::from_chars(given, end, scale);
  if (error == std::errc() && stop == end && scale >= kMinScale && scale <= kMaxScale) {
    return scale;
  }
  if (refused_ != given) {
    refused_ = given;
    std::fprintf(stderr,
                 "%s: TESSALY_UI_SCALE=%s is not a factor from 0.5 to 4 (such as 1.5); the "
                 "windows keep their size\n",
                 std::string(kAppName).c_str(), given);
  }
  return 1;
}

double LowerScaleToFit(double scale, wxSize size, wxSize room) {
  if (room.x <= 0 || room.y <= 0) return scale;  // nothing known of the screen
  if ((size.x <= room.x && size.y <= room.y) || scale <= kMinScale) return scale;
  const double fits = std::min(static_cast<double>(room.x) / std::max(size.x, 1),
                               static_cast<double>(room.y) / std::max(size.y, 1));
  return std::max(kMinScale, scale * std::min(fits, 1.0) * kFitMargin);
}

double ScaleThatFits(double wanted, wxSize room, const std::function<wxSize(double)>& size_at) {
  for (double scale = wanted;;) {
    const double lower = LowerScaleToFit(scale, size_at(scale), room);
    if (lower == scale) return scale;
    scale = lower;
  }
}

wxSize RoomOnScreen(const wxTopLevelWindow& window, const wxWindow* owner) {
  const wxRect area = (owner != nullptr ? wxDisplay(owner) : wxDisplay()).GetClientArea();
  return area.GetSize() - (window.GetSize() - window.GetClientSize());
}

wxFont DesktopFont(double scale) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetFractionalPointSize(font.GetFractionalPointSize() * scale);
  return font;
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
