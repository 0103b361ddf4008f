// A list box drawn from its model: its lines with their tab stops, the
// selection marks and the caret line as the dialog holds them. A click or
// a key only reports the line; the model decides what is selected (each
// click toggles a line of a multiple-selection list) and the window follows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/vlbox.h>

#include "dialog_units.h"
#include "platform/ui/dialog.h"

namespace tessaly::ui::wx {

class LineList final : public wxVListBox {
 public:
  using OnLine = std::function<void(int index)>;
  LineList(wxWindow* parent, wxWindowID id, const wxRect& rect, unsigned style, BaseUnits units,
           OnLine on_line);

  // Shows the model's lines, marks, caret line and tab stops.
  void ShowModel(const Control& model);

 private:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
  void OnLeftDown(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  // Where the `column`th part of a line starts, in pixels.
  int ColumnStart(std::size_t column) const;
  void MoveCaret(int line);
  // Lines that fit whole into the list's height.
  int WholeRowsShown() const;
  // Scrolls only when `line` is not wholly in view, by as little as that takes.
  void ScrollIntoView(int line);

  unsigned style_;
  BaseUnits units_;
  OnLine on_line_;
  std::vector<std::string> lines_;
  std::vector<bool> marks_;
  std::vector<int> stops_;  // pixels
  int caret_ = -1;
};

}  // namespace tessaly::ui::wx
