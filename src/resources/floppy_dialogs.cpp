#include "tessalydnc_ids.h"
#include "resources/template_parts.h"

namespace tessaly::resources {

using ui::ControlKind;
using ui::kNoId;
namespace style = ui::style;

namespace {

// Makes an edit control a display box: the user cannot type in it, and its text appears in
// capitals.
constexpr unsigned kPathBoxStyle = style::kReadOnly | style::kUppercase | style::kSunken;

}  // namespace

const ui::DialogTemplate& ToFloppyTemplate() {
  static const ui::DialogTemplate tpl{
      DNC_TEMPLATE_TO_FLOPPY,
      "Transfer Files To VELDA II",
      {0, 0, 330, 80},
      ui::dialog_style::kCaption | ui::dialog_style::kModalFrame,
      "MS Sans Serif",
      8,
      {
          {kNoId, ControlKind::kStatic,
           "KORVANTE is transfering files to VELDA II...Please wait or click on the \"Cancel\" "
           "button to exit.",
           {8, 8, 314, 16}, style::kCentered},
          {ui::IDCANCEL, ControlKind::kPushButton, "&Cancel", {140, 32, 50, 14}},
          {DNC_ID_FLOPPY_STATUS, ControlKind::kEdit, "", {0, 64, 90, 12}, kPathBoxStyle},
          {DNC_ID_FLOPPY_SOURCE, ControlKind::kEdit, "", {90, 64, 120, 12}, kPathBoxStyle},
          {DNC_ID_FLOPPY_TARGET, ControlKind::kEdit, "", {210, 64, 120, 12}, kPathBoxStyle},
      }};
  return tpl;
}

const ui::DialogTemplate& FromFloppyTemplate() {
  static const ui::DialogTemplate tpl{
      DNC_TEMPLATE_FROM_FLOPPY,
      "Transfer Files From VELDA II",
      {0, 0, 260, 190},
      ui::dialog_style::kCaption | ui::dialog_style::kSystemMenu | ui::dialog_style::kModalFrame,
      "MS Sans Serif",
      8,
      {
          {kNoId, ControlKind::kStatic,
           "    1) Select the floppy drive where the VELDA II files are on.\n"
           "    2) Select one or more VELDA II files from the list on which\n"
           "        to transfer then click on the \"Transfer\" button.",
           {8, 8, 244, 26}},
          {kNoId, ControlKind::kStatic, "Drive :", {8, 42, 60, 8}},
          {DNC_ID_FLOPPY_DRIVE, ControlKind::kComboBox, "A:\nB:", {70, 40, 40, 40},
           style::kDropDownList | style::kVerticalScroll},
          {kNoId, ControlKind::kStatic, "VELDA II Files :", {8, 60, 60, 8}},
          {DNC_ID_FLOPPY_FILES, ControlKind::kListBox, "", {70, 58, 100, 90},
           style::kMultipleSelection | style::kNotify | style::kVerticalScroll | style::kSunken},
          {DNC_ID_FLOPPY_TRANSFER_STATUS, ControlKind::kStatic, "", {8, 152, 244, 16}},
          {ui::IDOK, ControlKind::kPushButton, "&Transfer", {60, 170, 50, 14},
           style::kDefaultButton},
          {ui::IDCANCEL, ControlKind::kPushButton, "&Cancel", {150, 170, 50, 14}},
      }};
  return tpl;
}

}  // namespace tessaly::resources
