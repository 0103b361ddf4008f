// Template and control ids of the job schedule dialogs.
#pragma once

namespace tessaly::resources {

inline constexpr int kJobFileTemplateId = 148;
inline constexpr int kJobScheduleTemplateId = 149;
inline constexpr int kJobEntryTemplateId = 150;

// Job file chooser.
inline constexpr int kIdJobFileNumber = 1071;
inline constexpr int kIdJobFileComplaint = 1072;
inline constexpr int kIdBrowse = 3;

// Job schedule editor.
inline constexpr int kIdScheduleFileName = 1071;
inline constexpr int kIdJobList = 1073;
inline constexpr int kIdRemainingSheets = 1074;
inline constexpr int kIdEditDate = 1075;
inline constexpr int kIdCurrentDate = 1076;
inline constexpr int kIdEditJobs = 3;

// Job entry editor.
inline constexpr int kIdEntryFileName = 1071;
inline constexpr int kIdProgramNo = 1076;
inline constexpr int kIdPriority = 1077;
inline constexpr int kIdSheetsRequired = 1078;
inline constexpr int kIdSheetsDone = 1079;
inline constexpr int kIdStop = 1080;
inline constexpr int kIdTimeActual = 1081;
inline constexpr int kIdHours = 1083;
inline constexpr int kIdMinutes = 1084;
inline constexpr int kIdSeconds = 1085;
inline constexpr int kIdJobStatus = 1086;

}  // namespace tessaly::resources
