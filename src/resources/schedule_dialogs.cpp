#include "tessalydnc_ids.h"
#include "resources/template_parts.h"

namespace tessaly::resources {

namespace {

using ui::ControlKind;
using ui::kNoId;
namespace style = ui::style;

constexpr std::string_view kFont = "MS Sans Serif";
constexpr int kPointSize = 8;
// Used by all three dialogs, so a change here alters every frame in this group.
constexpr unsigned kFrame =
    ui::dialog_style::kCaption | ui::dialog_style::kSystemMenu | ui::dialog_style::kModalFrame;
// Gives a static text the look of a field. It serves both the fixed letters J and O and the values
// in the entry dialog that can be read but not typed over.
constexpr unsigned kFramedLabel = style::kSunken | style::kCentered;

}  // namespace

const ui::DialogTemplate& JobFileTemplate() {
  static const ui::DialogTemplate tpl{
      DNC_TEMPLATE_JOB_FILE,
      "Job Files",
      {0, 0, 219, 95},
      kFrame,
      kFont,
      kPointSize,
      {
          {kNoId, ControlKind::kStatic, "Type a Job Schedule File Number from 0 to 9999 or",
           {10, 8, 200, 8}},
          {kNoId, ControlKind::kStatic, "click on \"Browse\" button to find a job schedule file.",
           {10, 18, 200, 8}},
          {kNoId, ControlKind::kStatic, "Job Schedule File Number :", {10, 38, 92, 8}},
          {kNoId, ControlKind::kStatic, "J", {104, 36, 10, 12}, kFramedLabel},
          {DNC_ID_JOB_FILE_NUMBER, ControlKind::kEdit, "", {116, 36, 40, 12}},
          {DNC_ID_JOB_FILE_COMPLAINT, ControlKind::kStatic, "", {10, 54, 200, 8}},
          {ui::IDOK, ControlKind::kPushButton, "&OK", {20, 72, 50, 14}, style::kDefaultButton},
          {ui::IDCANCEL, ControlKind::kPushButton, "&Cancel", {84, 72, 50, 14}},
          {DNC_ID_JOB_FILE_BROWSE, ControlKind::kPushButton, "&Browse...", {148, 72, 50, 14}},
      }};
  return tpl;
}

const ui::DialogTemplate& JobScheduleTemplate() {
  static const ui::DialogTemplate tpl{
      DNC_TEMPLATE_JOB_SCHEDULE,
      "Edit Job Schedule",
      {0, 0, 298, 255},
      kFrame,
      kFont,
      kPointSize,
      {
          {kNoId, ControlKind::kStatic, "Job Schedule File Number :", {10, 8, 92, 8}},
          {DNC_ID_SCHEDULE_FILE_NAME, ControlKind::kStatic, "", {104, 8, 40, 8}},
          {kNoId, ControlKind::kStatic, "Program\nNo.", {12, 24, 40, 16}},
          {kNoId, ControlKind::kStatic, "Job\nPriority", {50, 24, 30, 16}},
          {kNoId, ControlKind::kStatic, "Sheets\nReq.       Done", {74, 24, 60, 16}},
          {kNoId, ControlKind::kStatic, "Stop", {140, 32, 20, 8}},
          {kNoId, ControlKind::kStatic, "Time\nEstimate       Actual", {162, 24, 80, 16}},
          {kNoId, ControlKind::kStatic, "Job\nStatus", {246, 24, 40, 16}},
          {DNC_ID_SCHEDULE_JOBS, ControlKind::kListBox, "", {10, 42, 278, 140},
           style::kMultipleSelection | style::kTabStops | style::kNotify |
               style::kVerticalScroll | style::kSunken},
          {kNoId, ControlKind::kStatic, "Remaining Sheets Required :", {10, 188, 100, 8}},
          {DNC_ID_SCHEDULE_REMAINING_SHEETS, ControlKind::kStatic, "", {112, 188, 40, 8}},
          {kNoId, ControlKind::kStatic, "Edit Date :", {160, 188, 50, 8}},
          {DNC_ID_SCHEDULE_EDIT_DATE, ControlKind::kStatic, "", {212, 188, 60, 8}},
          {kNoId, ControlKind::kStatic, "Current Date :", {160, 198, 50, 8}},
          {DNC_ID_SCHEDULE_CURRENT_DATE, ControlKind::kStatic, "", {212, 198, 60, 8}},
          {kNoId, ControlKind::kStatic, "Highlight one or more jobs to edit.", {10, 212, 200, 8}},
          {DNC_ID_SCHEDULE_EDIT_JOBS, ControlKind::kPushButton, "&Edit Jobs...", {30, 230, 60, 14}},
          {ui::IDOK, ControlKind::kPushButton, "&Save", {118, 230, 60, 14}, style::kDefaultButton},
          {ui::IDCANCEL, ControlKind::kPushButton, "&Cancel", {206, 230, 60, 14}},
      }};
  return tpl;
}

const ui::DialogTemplate& JobEntryTemplate() {
  static const ui::DialogTemplate tpl{
      DNC_TEMPLATE_JOB_ENTRY,
      "Edit Job Schedule Entry",
      {0, 0, 405, 95},
      kFrame,
      kFont,
      kPointSize,
      {
          {kNoId, ControlKind::kStatic, "Job Schedule File Number :", {10, 8, 92, 8}},
          {DNC_ID_ENTRY_FILE_NAME, ControlKind::kStatic, "", {104, 8, 40, 8}},
          {kNoId, ControlKind::kStatic, "Prog.\nNo.", {22, 26, 30, 16}},
          {kNoId, ControlKind::kStatic, "O", {10, 46, 10, 12}, kFramedLabel},
          {DNC_ID_ENTRY_PROGRAM, ControlKind::kEdit, "", {22, 46, 30, 12}},
          {kNoId, ControlKind::kStatic, "Job\nPriority", {60, 26, 30, 16}},
          {DNC_ID_ENTRY_PRIORITY, ControlKind::kEdit, "", {60, 46, 20, 12}},
          {kNoId, ControlKind::kStatic, "Sheets\nReq.     Done", {96, 26, 64, 16}},
          {DNC_ID_ENTRY_SHEETS_REQUIRED, ControlKind::kEdit, "", {96, 46, 30, 12}},
          {DNC_ID_ENTRY_SHEETS_DONE, ControlKind::kStatic, "", {128, 46, 30, 12}, kFramedLabel},
          {kNoId, ControlKind::kStatic, "Stop", {168, 34, 24, 8}},
          {DNC_ID_ENTRY_STOP, ControlKind::kComboBox, "N\nY", {168, 46, 24, 40},
           style::kDropDownList | style::kVerticalScroll},
          {kNoId, ControlKind::kStatic, "Time\nEstimate              Actual", {200, 26, 120, 16}},
          {DNC_ID_ENTRY_HOURS, ControlKind::kEdit, "", {200, 46, 16, 12}},
          {DNC_ID_ENTRY_MINUTES, ControlKind::kEdit, "", {218, 46, 16, 12}},
          {DNC_ID_ENTRY_SECONDS, ControlKind::kEdit, "", {236, 46, 16, 12}},
          {DNC_ID_ENTRY_TIME_ACTUAL, ControlKind::kStatic, "", {256, 46, 50, 12}, kFramedLabel},
          {kNoId, ControlKind::kStatic, "Job\nStatus", {316, 26, 40, 16}},
          {DNC_ID_ENTRY_STATUS, ControlKind::kStatic, "", {316, 46, 50, 12}, kFramedLabel},
          {ui::IDOK, ControlKind::kPushButton, "&OK", {120, 72, 50, 14}, style::kDefaultButton},
          {ui::IDCANCEL, ControlKind::kPushButton, "&Cancel", {234, 72, 50, 14}},
      }};
  return tpl;
}

}  // namespace tessaly::resources
