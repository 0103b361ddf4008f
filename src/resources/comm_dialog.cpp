/*
 * Describes the window shown while the program talks to the machine: a fixed request to wait, a
 * caption line, a Cancel button and a row of status boxes.
 */
#include "resources/template_parts.h"
#include "tessalydnc_ids.h"

namespace tessaly::resources {

using ui::ControlKind;
namespace style = ui::style;

// The template is built on the first call, and later calls return the same object, so callers may
// keep the reference.
const ui::DialogTemplate& CommDialogTemplate() {
  // The status boxes share y 97 and follow one another across the width: the first ends at 0 + 69
  // = 69, where the second starts. Widening one means moving those to its right.
  static const ui::DialogTemplate tpl{
      DNC_TEMPLATE_COMM,
      "Communication with R5MT Machine",
      {0, 0, 367, 118},
      ui::dialog_style::kCaption | ui::dialog_style::kSystemMenu | ui::dialog_style::kModalFrame,
      "MS Sans Serif",
      8,
      {
          {DNC_IDCANCEL, ControlKind::kPushButton, "&Cancel", {155, 60, 56, 17}},
          {ui::kNoId, ControlKind::kStatic,
           "Please wait or click on the \"Cancel\" button to exit...", {0, 17, 365, 8},
           style::kCentered},
          {DNC_ID_COMM_CAPTION, ControlKind::kStatic, "", {0, 36, 366, 10}, style::kCentered},
          {DNC_ID_COMM_LINK_STATUS, ControlKind::kStatic, "", {0, 97, 69, 12}, style::kCentered | style::kSunken},
          {DNC_ID_COMM_FILE_NAME, ControlKind::kStatic, "", {69, 97, 65, 12}, style::kCentered | style::kSunken},
          {ui::kNoId, ControlKind::kStatic, "CNC Name:", {134, 97, 41, 12}, style::kSunken},
          {DNC_ID_COMM_CNC_NAME, ControlKind::kStatic, "", {176, 97, 27, 12}, style::kSunken},
          {ui::kNoId, ControlKind::kStatic, "Comm Status :", {204, 97, 49, 12}, style::kSunken},
          {DNC_ID_COMM_REPLY, ControlKind::kStatic, "", {253, 97, 66, 12}, style::kSunken},
          {DNC_ID_COMM_COUNTER_LABEL, ControlKind::kStatic, "Block:", {319, 97, 23, 12}, style::kSunken},
          {DNC_ID_COMM_COUNTER, ControlKind::kStatic, "", {342, 97, 23, 12}, style::kCentered | style::kSunken},
      }};
  return tpl;
}

}  // namespace tessaly::resources
