// Template and control ids of the job schedule dialogs.
#pragma once

#include "tessalydnc_ids.h"

namespace tessaly::resources {

inline constexpr int kJobFileTemplateId = DNC_TEMPLATE_JOB_FILE;
inline constexpr int kJobScheduleTemplateId = DNC_TEMPLATE_JOB_SCHEDULE;
inline constexpr int kJobEntryTemplateId = DNC_TEMPLATE_JOB_ENTRY;

// Job file chooser.
inline constexpr int kIdJobFileNumber = DNC_ID_JOB_FILE_NUMBER;
// Empty in the template, on the line between the number field and the buttons; it shows nothing
// until a text is set.
inline constexpr int kIdJobFileComplaint = DNC_ID_JOB_FILE_COMPLAINT;
inline constexpr int kIdBrowse = DNC_ID_JOB_FILE_BROWSE;

// Job schedule editor.
inline constexpr int kIdScheduleFileName = DNC_ID_SCHEDULE_FILE_NAME;
// The list allows several selections, so more than one job can be passed on for editing.
inline constexpr int kIdJobList = DNC_ID_SCHEDULE_JOBS;
inline constexpr int kIdRemainingSheets = DNC_ID_SCHEDULE_REMAINING_SHEETS;
inline constexpr int kIdEditDate = DNC_ID_SCHEDULE_EDIT_DATE;
inline constexpr int kIdCurrentDate = DNC_ID_SCHEDULE_CURRENT_DATE;
inline constexpr int kIdEditJobs = DNC_ID_SCHEDULE_EDIT_JOBS;

// Job entry editor.
inline constexpr int kIdEntryFileName = DNC_ID_ENTRY_FILE_NAME;
// Holds the digits only; the "O" before it is a fixed label without a usable id.
inline constexpr int kIdProgramNo = DNC_ID_ENTRY_PROGRAM;
inline constexpr int kIdPriority = DNC_ID_ENTRY_PRIORITY;
inline constexpr int kIdSheetsRequired = DNC_ID_ENTRY_SHEETS_REQUIRED;
inline constexpr int kIdSheetsDone = DNC_ID_ENTRY_SHEETS_DONE;
// The items are N, then Y, so index 0 means no stop.
inline constexpr int kIdStop = DNC_ID_ENTRY_STOP;
inline constexpr int kIdTimeActual = DNC_ID_ENTRY_TIME_ACTUAL;
// The estimate is spread over three edit fields: 1, 30 and 15 stand for 5415 seconds. The actual
// time is a single static text.
inline constexpr int kIdHours = DNC_ID_ENTRY_HOURS;
inline constexpr int kIdMinutes = DNC_ID_ENTRY_MINUTES;
inline constexpr int kIdSeconds = DNC_ID_ENTRY_SECONDS;
inline constexpr int kIdJobStatus = DNC_ID_ENTRY_STATUS;

}  // namespace tessaly::resources
