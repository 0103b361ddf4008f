// The shape of a dialog as a template describes it: kinds, styles, texts and
// rectangles in dialog units. The templates themselves live in resources/.
#pragma once

#include <string_view>
#include <vector>

namespace tessaly::ui {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// Id of controls that are never addressed (fixed labels).
inline constexpr int kNoId = -1;

enum class ControlKind { kPushButton, kStatic, kEdit, kListBox, kComboBox, kCheckBox, kGroupBox };

// Style bits of a control.
namespace style {
inline constexpr unsigned kDefaultButton = 1u << 0;
inline constexpr unsigned kCentered = 1u << 1;
inline constexpr unsigned kRight = 1u << 2;
inline constexpr unsigned kSunken = 1u << 3;
inline constexpr unsigned kMultiline = 1u << 4;
inline constexpr unsigned kReadOnly = 1u << 5;
inline constexpr unsigned kUppercase = 1u << 6;
inline constexpr unsigned kMultipleSelection = 1u << 7;  // each click toggles a line
inline constexpr unsigned kTabStops = 1u << 8;
inline constexpr unsigned kNotify = 1u << 9;  // list reports selection changes
inline constexpr unsigned kVerticalScroll = 1u << 10;
inline constexpr unsigned kDropDownList = 1u << 11;
inline constexpr unsigned kSorted = 1u << 12;
}  // namespace style

// Style bits of a dialog window.
namespace dialog_style {
inline constexpr unsigned kCaption = 1u << 0;
inline constexpr unsigned kSystemMenu = 1u << 1;
inline constexpr unsigned kModalFrame = 1u << 2;
}  // namespace dialog_style

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  std::string_view text;
  Rect rect;
  unsigned style = 0;
};

struct DialogTemplate {
  int id;
  std::string_view title;
  Rect rect;
  unsigned style;
  std::string_view font;
  int point_size;
  std::vector<ControlTemplate> controls;
};

}  // namespace tessaly::ui
