/*
 * Edits one job block in a modal dialog. On opening, the slots of the job are parsed into number
 * members and shown; typing updates the members through change handlers, and OK reads and checks
 * the fields again before writing the slots back. A small table ties each edit box to its member,
 * text limit and range, so that wiring, showing and checking follow the same list. The caller sets
 * the job before each run and takes it back after OK; cancelling leaves it as it was.
 */
#include "schedule/job_entry_dlg.h"

#include <cstdio>

#include "platform/ui/validation.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"
#include "schedule/schedule_words.h"
#include "setup/number_text.h"

namespace tessaly {

namespace {

// Ties an edit box to the member that holds its value. The pointer to member lets one constant
// table serve any instance of the dialog.
struct NumberField {
  int id;
  long CJobEntryDlg::*member;
  // The most characters the box accepts, set by ShowFields. Priority and sheets have no range
  // check, so this is what bounds them: one digit and four.
  int limit;
  long max;  // 0: any unsigned number
};

// The edit boxes in the order OK checks them (the Stop list comes between
// the program number and the sheets).
constexpr NumberField kFieldsBeforeStop[] = {
    {DNC_ID_ENTRY_PRIORITY, &CJobEntryDlg::m_nPriority, 1, 0},
    {DNC_ID_ENTRY_HOURS, &CJobEntryDlg::m_nHours, 2, 99},
    {DNC_ID_ENTRY_MINUTES, &CJobEntryDlg::m_nMinutes, 2, 59},
    {DNC_ID_ENTRY_SECONDS, &CJobEntryDlg::m_nSeconds, 2, 59},
    {DNC_ID_ENTRY_PROGRAM, &CJobEntryDlg::m_nProgram, 4, 9999},
};
constexpr NumberField kSheetsField{DNC_ID_ENTRY_SHEETS_REQUIRED, &CJobEntryDlg::m_nSheets, 4, 0};

constexpr std::size_t kProgramDigitsAt = 3;  // after "PNO"

// Pads to four digits, so 42 gives PNO0042 and 0, the mark of a cleared job, gives PNO0000.
std::string ProgramSlot(long number) {
  char text[24];
  std::snprintf(text, sizeof text, "PNO%04ld", number);
  return text;
}

// Visits the fields in table order with the sheets last. CheckFields does not use it, because it
// has to read the Stop list in between and stop at the first failure.
template <typename Action>
void ForEachField(Action action) {
  for (const NumberField& field : kFieldsBeforeStop) action(field);
  action(kSheetsField);
}

// The value is stored before its range is tested, so a member can hold an out-of-range number
// after a failure. That does no harm to the job, since OnOK then returns before StoreFields.
bool CheckField(ui::Dialog& dialog, const NumberField& field, long& value) {
  unsigned long read = 0;
  if (!ui::CheckPositiveInteger(dialog, field.id, read)) return false;
  value = static_cast<long>(read);
  return field.max == 0 || ui::CheckRange(dialog, field.id, value, 0, field.max);
}

}  // namespace

CJobEntryDlg::CJobEntryDlg() : ui::Dialog(resources::Template(DNC_TEMPLATE_JOB_ENTRY)) {
  ForEachField([this](const NumberField& field) {
    // The handler keeps its own copy of the field, because it runs long after the loop variable is
    // gone. It passes no flag for text that is not a number; that is left to the check on OK.
    OnNotify(field.id, ui::Notify::kChanged,
             [this, field] { this->*field.member = GetDlgItemInt(field.id, nullptr, true); });
  });
  OnNotify(DNC_ID_ENTRY_STOP, ui::Notify::kSelEndOk, [this] { m_nStop = ComboGetCurSel(DNC_ID_ENTRY_STOP); });
}

// Sets all the value members from m_job, which matters because the schedule dialog runs one
// instance for several jobs in turn: a member left out here would show the value of the previous
// job.
bool CJobEntryDlg::OnInitDialog() {
  const std::string program = m_job.Value(JobField::kProgram);
  // substr throws when its start lies beyond the end, so the start is capped at the length and a
  // short value leaves an empty text.
  m_nProgram = NumberOf(program.substr(std::min(program.size(), kProgramDigitsAt)));
  m_nSheets = NumberOf(m_job.Value(JobField::kSheetsRequired));
  m_nPriority = NumberOf(m_job.Value(JobField::kPriority));
  const std::string stop = m_job.Value(JobField::kStop);
  m_nStop = (stop.empty() ? 0 : static_cast<unsigned char>(stop[0])) - '0';
  const long estimate = NumberOf(m_job.Value(JobField::kTimeEstimate));
  // The estimate is kept in seconds: 5025 gives 1 hour, 5025 / 60 % 60 = 23 minutes and 45
  // seconds. From 360000 on the hours exceed 99, which the check on OK refuses.
  m_nHours = estimate / 3600;
  m_nMinutes = estimate / 60 % 60;
  m_nSeconds = estimate % 60;
  CenterWindow();
  ShowFields();
  return true;
}

void CJobEntryDlg::ShowFields() {
  ForEachField([this](const NumberField& field) {
    SetDlgItemInt(field.id, this->*field.member, true);
  });
  ComboSetCurSel(DNC_ID_ENTRY_STOP, m_nStop);
  SetDlgItemText(DNC_ID_ENTRY_FILE_NAME, m_szFileName);
  ForEachField([this](const NumberField& field) { LimitText(field.id, field.limit); });
  // These three have no members and are not read back; they are shown straight from the job.
  SetDlgItemText(DNC_ID_ENTRY_SHEETS_DONE, m_job.Value(JobField::kSheetsDone));
  SetDlgItemText(DNC_ID_ENTRY_TIME_ACTUAL, FormatDuration(NumberOf(m_job.Value(JobField::kTimeActual))));
  // Two characters are enough for the status number and tell 1 from 10.
  SetDlgItemText(DNC_ID_ENTRY_STATUS, StatusWord(NumberOf(m_job.Value(JobField::kStatus).substr(0, 2))));
}

void CJobEntryDlg::OnOK() {
  if (!CheckFields()) return;
  StoreFields();
  EndDialog(ui::IDOK);
}

bool CJobEntryDlg::CheckFields() {
  for (const NumberField& field : kFieldsBeforeStop) {
    if (!CheckField(*this, field, this->*field.member)) return false;
  }
  // Reads the list itself, so the stored line does not depend on a selection notice having
  // arrived.
  m_nStop = ComboGetCurSel(DNC_ID_ENTRY_STOP);
  return CheckField(*this, kSheetsField, m_nSheets);
}

// A job the controller has finished (1 COMPLETE) or failed (10 ERROR) keeps
// its program unless it is cleared; sheets done, actual time and status
// belong to the controller and change only when the job is cleared.
void CJobEntryDlg::StoreFields() {
  const std::string status = m_job.Value(JobField::kStatus);
  // Program 0 means clearing the job and gets through whatever the status is.
  if (status.empty() || status[0] != '1' || m_nProgram == 0) {
    m_job.Set(JobField::kProgram, ProgramSlot(m_nProgram));
  }
  if (m_nProgram == 0) {
    for (const JobField field : {JobField::kPriority, JobField::kSheetsRequired,
                                 JobField::kSheetsDone, JobField::kStop, JobField::kTimeEstimate,
                                 JobField::kTimeActual, JobField::kStatus}) {
      // Writes the bare key and a zero, for example JP0 for the priority, so that a cleared job
      // keeps its keys.
      m_job.Set(field, std::string(JobSlot(field).key) + "0");
    }
    return;
  }
  // The reverse of the split in OnInitDialog: (1 * 60 + 23) * 60 + 45 = 5025. The ranges checked
  // before keep it at 359999 or less.
  const long estimate = (m_nHours * 60 + m_nMinutes) * 60 + m_nSeconds;
  m_job.Set(JobField::kPriority, "JP" + std::to_string(m_nPriority));
  m_job.Set(JobField::kSheetsRequired, "SR" + std::to_string(m_nSheets));
  m_job.Set(JobField::kStop, "SF" + std::to_string(m_nStop));
  m_job.Set(JobField::kTimeEstimate, "TE" + std::to_string(estimate));
}

}  // namespace tessaly
