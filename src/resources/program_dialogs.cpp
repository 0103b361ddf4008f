#include "tessalydnc_ids.h"
#include "resources/template_parts.h"

namespace tessaly::resources {

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
namespace style = ui::style;

constexpr std::string_view kFont = "MS Sans Serif";
constexpr int kPointSize = 8;
// Tab stops let one list row carry several columns under the headings. Multiple selection applies
// to the viewing dialog too, since both use this style.
constexpr unsigned kListStyle = style::kMultipleSelection | style::kTabStops | style::kNotify |
                                style::kVerticalScroll | style::kSunken;

// What one directory dialog adds to the shared layout. The views own no text, so whatever is
// passed must outlive their use; the string literals used below last as long as the program.
struct DirectoryTexts {
  int id;
  std::string_view instruction_line1;
  std::string_view instruction_line2;
  std::string_view feet_label;
  std::vector<ControlTemplate> buttons;
};

// The two directory dialogs share one layout; they differ in their
// instructions, the spelling of the feet label and their buttons.
ui::DialogTemplate DirectoryTemplate(DirectoryTexts texts) {
  std::vector<ControlTemplate> controls{
      {DNC_ID_INSTRUCTION_1, ControlKind::kStatic, texts.instruction_line1, {8, 6, 364, 8}},
      {DNC_ID_INSTRUCTION_2, ControlKind::kStatic, texts.instruction_line2, {8, 15, 364, 8}},
      {ui::kNoId, ControlKind::kStatic, "Program\nName", {10, 28, 44, 16}},
      {ui::kNoId, ControlKind::kStatic, "Program\nNumber", {56, 28, 40, 16}},
      {ui::kNoId, ControlKind::kStatic, "\nComment", {96, 28, 100, 16}},
      {ui::kNoId, ControlKind::kStatic, "Size In Characters", {300, 36, 70, 8}, style::kRight},
      {DNC_ID_PROGRAM_LIST, ControlKind::kListBox, "", {8, 46, 364, 110}, kListStyle},
      {ui::kNoId, ControlKind::kStatic, "No. of programs :", {8, 162, 100, 8}},
      {DNC_ID_PROGRAM_COUNT, ControlKind::kStatic, "", {110, 162, 40, 8}},
      {ui::kNoId, ControlKind::kStatic, "No. of programs remaining :", {8, 172, 100, 8}},
      {DNC_ID_PROGRAMS_REMAINING, ControlKind::kStatic, "", {110, 172, 40, 8}},
      {ui::kNoId, ControlKind::kStatic, "Memory remaining :", {232, 162, 96, 8}},
      {DNC_ID_MEMORY_REMAINING, ControlKind::kStatic, "", {330, 162, 42, 8}},
      {ui::kNoId, ControlKind::kStatic, texts.feet_label, {232, 172, 96, 8}},
      {DNC_ID_MEMORY_FEET, ControlKind::kStatic, "", {330, 172, 42, 8}},
  };
  controls.insert(controls.end(), texts.buttons.begin(), texts.buttons.end());
  return ui::DialogTemplate{texts.id,
                            "CNC Part Program Directory",
                            {0, 0, 380, 206},
                            ui::dialog_style::kCaption | ui::dialog_style::kModalFrame,
                            kFont,
                            kPointSize,
                            std::move(controls)};
}

}  // namespace

const ui::DialogTemplate& ProgNumTemplate() {
  static const ui::DialogTemplate tpl{
      DNC_TEMPLATE_PROGRAM_NUMBER,
      "Enter Part Program Number",
      {0, 0, 180, 70},
      ui::dialog_style::kCaption | ui::dialog_style::kSystemMenu | ui::dialog_style::kModalFrame,
      kFont,
      kPointSize,
      {
          {ui::kNoId, ControlKind::kStatic, "Type a Part Program Number from 0 to 9999.",
           {10, 8, 160, 8}},
          {ui::kNoId, ControlKind::kStatic, "Part Program Number :", {10, 26, 80, 8}},
          {DNC_ID_PROGRAM_LETTER, ControlKind::kStatic, "O", {92, 24, 10, 12},
           style::kCentered | style::kSunken},
          {DNC_ID_PROGRAM_NUMBER, ControlKind::kEdit, "", {104, 24, 40, 12}},
          {ui::IDOK, ControlKind::kPushButton, "&OK", {30, 48, 50, 14}, style::kDefaultButton},
          {ui::IDCANCEL, ControlKind::kPushButton, "&Cancel", {100, 48, 50, 14}},
      }};
  return tpl;
}

const ui::DialogTemplate& DirViewTemplate() {
  static const ui::DialogTemplate tpl = DirectoryTemplate({
      DNC_TEMPLATE_DIRECTORY_VIEW,
      "View the CNC part program directory then click on the \"OK\" button to exit.",
      "",
      "Memory remaining  in feet :",
      {{ui::IDOK, ControlKind::kPushButton, "&OK", {165, 186, 50, 14}, style::kDefaultButton}},
  });
  return tpl;
}

const ui::DialogTemplate& DirSelectTemplate() {
  static const ui::DialogTemplate tpl = DirectoryTemplate({
      DNC_TEMPLATE_DIRECTORY_SELECT,
      "Select one or more part programs from the CNC part program directory list on which to "
      "upload and click on the",
      "\"Receive\" button to start receiving, or click on the \"Cancel\" button to abort.",
      "Memory remaining in feet :",
      {{ui::IDOK, ControlKind::kPushButton, "&Receive", {130, 186, 50, 14},
        style::kDefaultButton},
       {ui::IDCANCEL, ControlKind::kPushButton, "&Cancel", {200, 186, 50, 14}}},
  });
  return tpl;
}

}  // namespace tessaly::resources
