/*
 * Lays out the setup file dialog: a frame of 419 by 247 with its texts, fields, lists, check boxes
 * and two buttons. Small builder functions turn a position and a width into one kind of control
 * with a fixed height and style, and the control list calls them row by row, writing out the few
 * controls that fit no builder. The finished template is made on the first request and then kept.
 * The library's template table reaches it through a function pointer, under the id it shares with
 * this template.
 */
#include "tessalydnc_ids.h"
#include "resources/template_parts.h"

namespace tessaly::resources {

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::kNoId;
namespace style = ui::style;

// Left column: labels at x 7, fields at x 80; the two groups below them.
// Right column: labels at x 240, fields at x 325.
constexpr int kRowHeight = 16;

// Takes the same y as the field it names and moves the text down by 2. A field is 12 high and the
// text 8, so both share a middle line: at y 8 the field covers 8 to 20 and the label 10 to 18. The
// text is right-aligned, so x plus width sets the gap to the field: 7 + 68 ends at 75, and the
// field starts at 80.
ControlTemplate Label(std::string_view text, int x, int y, int width) {
  return {kNoId, ControlKind::kStatic, text, {x, y + 2, width, 8}, style::kRight};
}

// The height of 12 leaves a gap of 4 between rows that are kRowHeight apart. The comments box
// needs more height and styles of its own, so Controls writes it out instead of calling this.
ControlTemplate Edit(int id, int x, int y, int width) {
  return {id, ControlKind::kEdit, "", {x, y, width, 12}};
}

// The lines of the list come in one string, separated by line feeds. The height of 60 takes in the
// opened list, as is usual for a combo box in a dialog template; rows are 16 apart, so it reaches
// over the ones below.
ControlTemplate DropDown(int id, std::string_view items, int x, int y, int width) {
  return {id, ControlKind::kComboBox, items, {x, y, width, 60},
          style::kDropDownList | style::kVerticalScroll};
}

// The frame does not position what it encloses: the controls inside have their own dialog
// coordinates, so moving a group means moving them as well.
ControlTemplate Group(std::string_view text, ui::Rect rect) {
  return {kNoId, ControlKind::kGroupBox, text, rect};
}

// With a width of 70, two boxes fit side by side in the toggle group: 248 to 318 and 330 to 400,
// inside a frame that ends at 412.
ControlTemplate Check(int id, std::string_view text, int x, int y) {
  return {id, ControlKind::kCheckBox, text, {x, y, 70, 10}};
}

// A row's y is the start of its block plus a multiple of kRowHeight. Time Estimate, the ninth row
// on the right, is at 8 + 8 * 16 = 136, and its fields end at 148, 10 above the toggle group. One
// more row there would run into that group, so the group, the buttons and the dialog height would
// have to change with it.
std::vector<ControlTemplate> Controls() {
  std::vector<ControlTemplate> controls{
      Label("Customer Name :", 7, 8, 68),
      Edit(DNC_ID_SETUP_CUSTOMER, 80, 8, 150),
      Label("Part Name :", 7, 8 + kRowHeight, 68),
      Edit(DNC_ID_SETUP_PART, 80, 8 + kRowHeight, 150),
      Label("Programmer Name :", 7, 8 + 2 * kRowHeight, 68),
      Edit(DNC_ID_SETUP_PROGRAMMER, 80, 8 + 2 * kRowHeight, 150),

      Group(" Clamp ", {7, 58, 108, 96}),
      Label("Position 1 :", 12, 72, 40),
      Edit(DNC_ID_SETUP_CLAMP_1, 56, 72, 52),
      Label("Position 2 :", 12, 72 + kRowHeight, 40),
      Edit(DNC_ID_SETUP_CLAMP_2, 56, 72 + kRowHeight, 52),
      Label("Position 3 :", 12, 72 + 2 * kRowHeight, 40),
      Edit(DNC_ID_SETUP_CLAMP_3, 56, 72 + 2 * kRowHeight, 52),
      Label("Position 4 :", 12, 72 + 3 * kRowHeight, 40),
      Edit(DNC_ID_SETUP_CLAMP_4, 56, 72 + 3 * kRowHeight, 52),
      Label("Type :", 12, 72 + 4 * kRowHeight, 40),
      DropDown(DNC_ID_SETUP_CLAMP_TYPE, "Light\nHeavy", 56, 72 + 4 * kRowHeight, 52),

      Group(" Material  ", {122, 58, 108, 96}),
      Label("Size X :", 127, 72, 38),
      Edit(DNC_ID_SETUP_SIZE_X, 168, 72, 56),
      Label("Size Y :", 127, 72 + kRowHeight, 38),
      Edit(DNC_ID_SETUP_SIZE_Y, 168, 72 + kRowHeight, 56),
      Label("Thickness :", 127, 72 + 2 * kRowHeight, 38),
      Edit(DNC_ID_SETUP_THICKNESS, 168, 72 + 2 * kRowHeight, 56),
      Label("Type :", 127, 72 + 3 * kRowHeight, 38),
      Edit(DNC_ID_SETUP_MATERIAL, 168, 72 + 3 * kRowHeight, 56),

      {kNoId, ControlKind::kStatic, "Comments :", {7, 162, 60, 8}},
      {DNC_ID_SETUP_COMMENTS, ControlKind::kEdit, "", {7, 172, 223, 46},
       style::kMultiline | style::kVerticalScroll},

      Label("Program Name :", 240, 8, 80),
      {DNC_ID_SETUP_PROGRAM, ControlKind::kStatic, "AAAAAAAA", {325, 10, 85, 8}},
      Label("Due Date :", 240, 8 + kRowHeight, 80),
      Edit(DNC_ID_SETUP_DUE_DATE, 325, 8 + kRowHeight, 50),
      Label("Next Operation :", 240, 8 + 2 * kRowHeight, 80),
      Edit(DNC_ID_SETUP_NEXT_OPERATION, 325, 8 + 2 * kRowHeight, 20),
      Label("Required Parts :", 240, 8 + 3 * kRowHeight, 80),
      Edit(DNC_ID_SETUP_REQUIRED_PARTS, 325, 8 + 3 * kRowHeight, 50),
      Label("Parts per Sheet :", 240, 8 + 4 * kRowHeight, 80),
      Edit(DNC_ID_SETUP_PARTS_PER_SHEET, 325, 8 + 4 * kRowHeight, 50),
      Label("Required Sheets :", 240, 8 + 5 * kRowHeight, 80),
      Edit(DNC_ID_SETUP_REQUIRED_SHEETS, 325, 8 + 5 * kRowHeight, 50),
      Label("Multi-Part Setting :", 240, 8 + 6 * kRowHeight, 80),
      DropDown(DNC_ID_SETUP_MULTI_PART, "None\nFirst\nOthers\nAll\nFourth", 325, 8 + 6 * kRowHeight, 60),
      Label("Measurement Unit :", 240, 8 + 7 * kRowHeight, 80),
      DropDown(DNC_ID_SETUP_UNIT, "Inch\nMetric", 325, 8 + 7 * kRowHeight, 60),
      Label("Time Estimate :", 240, 8 + 8 * kRowHeight, 80),
      Edit(DNC_ID_SETUP_HOURS, 325, 8 + 8 * kRowHeight, 20),
      {kNoId, ControlKind::kStatic, ":", {346, 10 + 8 * kRowHeight, 4, 8}, style::kCentered},
      Edit(DNC_ID_SETUP_MINUTES, 351, 8 + 8 * kRowHeight, 20),
      {kNoId, ControlKind::kStatic, ":", {372, 10 + 8 * kRowHeight, 4, 8}, style::kCentered},
      Edit(DNC_ID_SETUP_SECONDS, 377, 8 + 8 * kRowHeight, 20),

      Group("Toggle On/Off", {240, 158, 172, 44}),
      Check(DNC_ID_SETUP_BLOCK_DELETE, "Block Delete", 248, 170),
      Check(DNC_ID_SETUP_OPTIONAL_STOP, "Optional Stop", 330, 170),
      Check(DNC_ID_SETUP_REPOSITION, "Reposition", 248, 186),
      Check(DNC_ID_SETUP_OVERRIDE, "Override", 330, 186),

      {ui::IDOK, ControlKind::kPushButton, "&Save", {290, 222, 56, 16}, style::kDefaultButton},
      {ui::IDCANCEL, ControlKind::kPushButton, "&Cancel", {356, 222, 56, 16}},
  };
  return controls;
}

}  // namespace

const ui::DialogTemplate& EditSetupTemplate() {
  // Being local and static, the template is built by the first call and lives until the program
  // ends, so the reference handed out stays valid and later calls do not run Controls again.
  static const ui::DialogTemplate tpl{
      DNC_TEMPLATE_SETUP_EDITOR,
      "Edit Setup File",
      {0, 0, 419, 247},
      ui::dialog_style::kCaption | ui::dialog_style::kSystemMenu | ui::dialog_style::kModalFrame,
      "MS Sans Serif",
      8,
      Controls()};
  return tpl;
}

}  // namespace tessaly::resources
