#include "dialog_units.h"

#include <wx/dcmemory.h>
#include <wx/fontenum.h>

namespace tessaly::ui::wx {

namespace {

constexpr const char* kStandIn = "Nimbus Sans";

// x * numerator / denominator, rounded to the nearest, as MulDiv does.
int MulDiv(int x, int numerator, int denominator) {
  const long long product = static_cast<long long>(x) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

wxFont DialogFont(const DialogTemplate& tpl) {
  wxFont font(wxFontInfo(tpl.point_size).Family(wxFONTFAMILY_SWISS));
  if (wxFontEnumerator::IsValidFacename(kStandIn)) font.SetFaceName(kStandIn);
  return font;
}

BaseUnits MeasureBaseUnits(const wxFont& font) {
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(font);
  wxCoord width = 0;
  wxCoord height = 0;
  dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &width, &height);
  return BaseUnits{(width / 26 + 1) / 2, height};
}

wxRect ToPixels(const Rect& rect, BaseUnits units) {
  return wxRect(MulDiv(rect.x, units.x, 4), MulDiv(rect.y, units.y, 8),
                MulDiv(rect.width, units.x, 4), MulDiv(rect.height, units.y, 8));
}

int ToPixelsX(int dialog_units, BaseUnits units) { return MulDiv(dialog_units, units.x, 4); }

}  // namespace tessaly::ui::wx
