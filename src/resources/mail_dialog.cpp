#include "tessalydnc_ids.h"
#include "resources/template_parts.h"

namespace tessaly::resources {

using ui::ControlKind;
using ui::kNoId;
namespace style = ui::style;

// The fields come in their tab order: From, To, Subject, Message, then the
// buttons.
const ui::DialogTemplate& MailTemplate() {
  static const ui::DialogTemplate tpl{
      DNC_TEMPLATE_MAIL,
      "New Message",
      {0, 0, 300, 236},
      ui::dialog_style::kCaption | ui::dialog_style::kSystemMenu | ui::dialog_style::kModalFrame,
      "MS Sans Serif",
      8,
      {
          {kNoId, ControlKind::kStatic, "Date :", {8, 8, 24, 8}},
          {DNC_ID_MAIL_DATE, ControlKind::kStatic, "", {34, 8, 110, 8}},
          {kNoId, ControlKind::kStatic, "Time :", {180, 8, 24, 8}},
          {DNC_ID_MAIL_TIME, ControlKind::kStatic, "", {206, 8, 50, 8}},
          {kNoId, ControlKind::kStatic, "Use the <TAB> key to move to different fields",
           {8, 22, 284, 8}},
          {kNoId, ControlKind::kStatic, "From :", {8, 40, 40, 8}, style::kRight},
          {DNC_ID_MAIL_FROM, ControlKind::kEdit, "", {52, 38, 240, 12}},
          {kNoId, ControlKind::kStatic, "To :", {8, 56, 40, 8}, style::kRight},
          {DNC_ID_MAIL_TO, ControlKind::kEdit, "", {52, 54, 240, 12}},
          {kNoId, ControlKind::kStatic, "Subject :", {8, 72, 40, 8}, style::kRight},
          {DNC_ID_MAIL_SUBJECT, ControlKind::kEdit, "", {52, 70, 240, 12}},
          {kNoId, ControlKind::kStatic, "Message :", {8, 88, 40, 8}},
          {DNC_ID_MAIL_MESSAGE, ControlKind::kEdit, "", {8, 98, 284, 108},
           style::kMultiline | style::kVerticalScroll},
          {ui::IDOK, ControlKind::kPushButton, "&Send", {90, 214, 50, 14}, style::kDefaultButton},
          {ui::IDCANCEL, ControlKind::kPushButton, "&Cancel", {160, 214, 50, 14}},
      }};
  return tpl;
}

}  // namespace tessaly::resources
