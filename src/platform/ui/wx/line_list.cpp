#include "line_list.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

#include "toolkit.h"

namespace tessaly::ui::wx {

namespace {

constexpr int kMargin = 2;
// Without stops of its own, a list expands tabs every 32 dialog units.
constexpr int kDefaultStopUnits = 32;
// A column's text ends this far before the next column starts.
constexpr int kColumnGap = 3;

std::vector<std::string> SplitAtTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// Figures are right-aligned without the spaces they were padded with.
wxString Trimmed(const std::string& text) {
  wxString shown = wxString::FromUTF8(text);
  shown.Trim(true).Trim(false);
  return shown;
}

}  // namespace

LineList::LineList(wxWindow* parent, wxWindowID id, const wxRect& rect, unsigned style,
                   BaseUnits units, OnLine on_line, OnLine on_double_click)
    : wxVListBox(parent, id, rect.GetPosition(), rect.GetSize(),
                 wxBORDER_SUNKEN | ((style & style::kVerticalScroll) ? wxVSCROLL : 0)),
      style_(style),
      units_(units),
      on_line_(std::move(on_line)),
      on_double_click_(std::move(on_double_click)) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
  ShowScrollBarsBesideContent(*this);
  // The bottom line is never cut: what does not fit whole scrolls.
  const int frame = GetSize().y - GetClientSize().y;
  const int line = std::max(1, GetCharHeight());
  const int lines = std::max(1, (rect.height - frame) / line);
  SetSize(rect.width, frame + lines * line);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    Refresh();
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    Refresh();
    event.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, &LineList::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &LineList::OnDoubleClick, this);
  Bind(wxEVT_KEY_DOWN, &LineList::OnKey, this);
}

void LineList::ShowModel(const Control& model) {
  const bool count_changed = model.lines.size() != lines_.size();
  const bool caret_moved = model.current != caret_;
  lines_ = model.lines;
  marks_ = model.line_selected;
  caret_ = model.current;
  stops_.clear();
  for (int stop : model.tab_stops) stops_.push_back(ToPixelsX(stop, units_));
  if (count_changed) SetItemCount(lines_.size());
  // A list that jumped under the pointer would take the next click on
  // another line: the view moves only to bring the caret into it.
  if (caret_moved) ScrollIntoView(caret_);
  Refresh();
}

void LineList::AlignUnderHeading(int left, int right) {
  headings_.push_back(Span{left, right});
  Refresh();
}

int LineList::ColumnStart(std::size_t column) const {
  if (column == 0) return 0;
  if (column <= stops_.size()) return stops_[column - 1];
  const int last = stops_.empty() ? 0 : stops_.back();
  const int step = ToPixelsX(kDefaultStopUnits, units_);
  return last + static_cast<int>(column - stops_.size()) * step;
}

void LineList::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
  if (n < marks_.size() && marks_[n]) {
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
  }
  if (static_cast<int>(n) == CaretLine() && HasFocus()) {
    wxRendererNative::Get().DrawFocusRect(const_cast<LineList*>(this), dc, rect);
  }
}

void LineList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  if (n >= lines_.size()) return;
  const bool marked = n < marks_.size() && marks_[n];
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(marked ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                          : wxSYS_COLOUR_LISTBOXTEXT));
  if (!(style_ & style::kTabStops)) {
    dc.DrawText(wxString::FromUTF8(lines_[n]), rect.x + kMargin, rect.y);
    return;
  }
  DrawColumns(dc, rect, lines_[n]);
}

// Each column is cut where the next one starts, so that a long text never
// runs into the next column's.
void LineList::DrawColumns(wxDC& dc, const wxRect& rect, const std::string& line) const {
  const std::vector<std::string> parts = SplitAtTabs(line);
  for (std::size_t column = 0; column < parts.size(); ++column) {
    const int start = rect.x + kMargin + ColumnStart(column);
    const bool last = column + 1 == parts.size();
    const int end = last ? rect.GetRight() - kMargin
                         : rect.x + kMargin + ColumnStart(column + 1) - kColumnGap;
    if (end <= start) continue;
    wxDCClipper clip(dc, wxRect(start, rect.y, end - start, rect.height));
    const int right = RightEdgeUnderHeading(start, last ? rect.GetRight() : end);
    if (right < 0) {
      dc.DrawText(wxString::FromUTF8(parts[column]), start, rect.y);
      continue;
    }
    const wxString figures = Trimmed(parts[column]);
    dc.DrawText(figures, std::min(right, end) - dc.GetTextExtent(figures).x, rect.y);
  }
}

int LineList::RightEdgeUnderHeading(int start, int end) const {
  // The frame's width, between the list's edge and its lines.
  const int frame = ClientToScreen(wxPoint()).x - GetScreenPosition().x;
  for (const Span& heading : headings_) {
    const int left = heading.left - frame;
    if (left >= start && left < end) return heading.right - frame;
  }
  return -1;
}

int LineList::CaretLine() const {
  if (caret_ >= 0 || lines_.empty()) return caret_;
  return 0;
}

wxCoord LineList::OnMeasureItem(size_t /*n*/) const { return GetCharHeight(); }

void LineList::OnLeftDown(wxMouseEvent& event) {
  SetFocus();
  const int line = VirtualHitTest(event.GetPosition().y);
  if (line != wxNOT_FOUND) on_line_(line);
}

void LineList::OnDoubleClick(wxMouseEvent& event) {
  const int line = VirtualHitTest(event.GetPosition().y);
  if (line != wxNOT_FOUND) on_double_click_(line);
}

void LineList::MoveCaret(int line) {
  if (lines_.empty()) return;
  line = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
  // A multiple-selection list moves only its caret; a single one selects.
  if (style_ & style::kMultipleSelection) {
    caret_ = line;
    ScrollIntoView(line);
    Refresh();
  } else {
    on_line_(line);
  }
}

int LineList::WholeRowsShown() const {
  return std::max(1, GetClientSize().y / std::max(1, GetCharHeight()));
}

void LineList::ScrollIntoView(int line) {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return;
  const int first = static_cast<int>(GetVisibleRowsBegin());
  const int rows = WholeRowsShown();
  if (line < first) {
    ScrollToRow(static_cast<size_t>(line));
  } else if (line >= first + rows) {
    ScrollToRow(static_cast<size_t>(line - rows + 1));
  }
}

void LineList::OnKey(wxKeyEvent& event) {
  const int page = std::max(1, WholeRowsShown() - 1);
  // The caret of a multiple-selection list moves on from where it is drawn;
  // a single-selection list without a selection takes its first line first.
  const int caret = (style_ & style::kMultipleSelection) ? CaretLine() : caret_;
  switch (event.GetKeyCode()) {
    case WXK_UP:
      MoveCaret(caret - 1);
      break;
    case WXK_DOWN:
      MoveCaret(caret + 1);
      break;
    case WXK_PAGEUP:
      MoveCaret(caret - page);
      break;
    case WXK_PAGEDOWN:
      MoveCaret(caret + page);
      break;
    case WXK_HOME:
      MoveCaret(0);
      break;
    case WXK_END:
      MoveCaret(static_cast<int>(lines_.size()) - 1);
      break;
    case WXK_SPACE:
      if (CaretLine() >= 0) on_line_(CaretLine());
      break;
    default:
      event.Skip();
      break;
  }
}

}  // namespace tessaly::ui::wx
