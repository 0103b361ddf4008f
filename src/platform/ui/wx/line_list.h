// A list box drawn from its model: its lines with their tab stops, the
// selection marks and the caret line as the dialog holds them. A click or
// a key only reports the line; the model decides what is selected (each
// click toggles a line of a multiple-selection list) and the window follows.
// A double click is a click and then a double click of its own, never two
// clicks.
// As the dialog manager's list boxes, it is as tall as a whole number of its
// lines, and its scroll bar shows whenever they do not all fit.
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
           OnLine on_line, OnLine on_double_click);

  // Shows the model's lines, marks, caret line and tab stops.
  void ShowModel(const Control& model);
  // The column that starts under a right-aligned heading, from `left` to
  // `right` in pixels from the list's left edge, is right-aligned under it
  // as figures are read.
  void AlignUnderHeading(int left, int right);

 private:
  struct Span {
    int left;
    int right;
  };

  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
  void OnLeftDown(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  // Where the `column`th part of a line starts, in pixels.
  int ColumnStart(std::size_t column) const;
  // Where the column from `start` to `end` ends its right-aligned text: under
  // the right end of a heading that starts inside it; -1 when none does.
  int RightEdgeUnderHeading(int start, int end) const;
  void DrawColumns(wxDC& dc, const wxRect& rect, const std::string& line) const;
  // The line the caret is on, as drawn: the first until there is one.
  int CaretLine() const;
  void MoveCaret(int line);
  // Lines that fit whole into the list's height.
  int WholeRowsShown() const;
  // Scrolls only when `line` is not wholly in view, by as little as that takes.
  void ScrollIntoView(int line);

  unsigned style_;
  BaseUnits units_;
  OnLine on_line_;
  OnLine on_double_click_;
  std::vector<std::string> lines_;
  std::vector<bool> marks_;
  std::vector<int> stops_;  // pixels
  std::vector<Span> headings_;  // from the list's left edge
  int caret_ = -1;
};

}  // namespace tessaly::ui::wx
