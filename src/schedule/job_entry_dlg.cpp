/*
 * Edits one job block in a modal dialog. The caller fills m_job and m_szFileName before the run;
 * OnInitDialog unpacks the text slots into numbers and ShowFields puts them into the controls.
 * Change notifications keep the numbers current while the user types, and OK reads them again with
 * checks before writing them back as slots. m_job changes only in that last step, so a cancelled
 * run leaves it as it came.
 */
#include "schedule/job_entry_dlg.h"

#include <cstdio>

#include "platform/ui/validation.h"
#include "resources/schedule_dialog_ids.h"
#include "resources/templates.h"
#include "schedule/schedule_words.h"
#include "setup/number_text.h"

namespace tessaly {

namespace {

namespace ids = resources;

struct NumberField {
  int id;
  long CJobEntryDlg::*member;
  int limit;
  long max;  // 0: any unsigned number
};

// The edit boxes in the order OK checks them (the Stop list comes between
// the program number and the sheets).
constexpr NumberField kFieldsBeforeStop[] = {
    {ids::kIdPriority, &CJobEntryDlg::m_nPriority, 1, 0},
    {ids::kIdHours, &CJobEntryDlg::m_nHours, 2, 99},
    {ids::kIdMinutes, &CJobEntryDlg::m_nMinutes, 2, 59},
    {ids::kIdSeconds, &CJobEntryDlg::m_nSeconds, 2, 59},
    {ids::kIdProgramNo, &CJobEntryDlg::m_nProgram, 4, 9999},
};
constexpr NumberField kSheetsField{ids::kIdSheetsRequired, &CJobEntryDlg::m_nSheets, 4, 0};

constexpr std::size_t kProgramDigitsAt = 3;  // after "PNO"

// Pads to four digits: 7 gives PNO0007, and 0, the cleared job, gives PNO0000. The buffer holds
// the prefix, the longest 64-bit long and the terminator.
std::string ProgramSlot(long number) {
  char text[24];
  std::snprintf(text, sizeof text, "PNO%04ld", number);
  return text;
}

// Visits the sheets field last. CheckFields doesn't use this walk, because it has to read the Stop
// list before the sheets.
template <typename Action>
void ForEachField(Action action) {
  for (const NumberField& field : kFieldsBeforeStop) action(field);
  action(kSheetsField);
}

// The number is stored before the range test, so after a range failure the member holds the
// rejected value.
bool CheckField(ui::Dialog& dialog, const NumberField& field, long& value) {
  unsigned long read = 0;
  if (!ui::CheckPositiveInteger(dialog, field.id, read)) return false;
  value = static_cast<long>(read);
  return field.max == 0 || ui::CheckRange(dialog, field.id, value, 0, field.max);
}

}  // namespace

CJobEntryDlg::CJobEntryDlg() : ui::Dialog(resources::Template(ids::kJobEntryTemplateId)) {
  ForEachField([this](const NumberField& field) {
    OnNotify(field.id, ui::Notify::kChanged,
             [this, field] { this->*field.member = GetDlgItemInt(field.id, nullptr, true); });
  });
  OnNotify(ids::kIdStop, ui::Notify::kSelEndOk, [this] { m_nStop = ComboGetCurSel(ids::kIdStop); });
}

bool CJobEntryDlg::OnInitDialog() {
  const std::string program = m_job.Value(JobField::kProgram);
  // substr throws when its start lies past the end; the min turns a value that is too short into
  // an empty string instead.
  m_nProgram = NumberOf(program.substr(std::min(program.size(), kProgramDigitsAt)));
  m_nSheets = NumberOf(m_job.Value(JobField::kSheetsRequired));
  m_nPriority = NumberOf(m_job.Value(JobField::kPriority));
  const std::string stop = m_job.Value(JobField::kStop);
  m_nStop = (stop.empty() ? 0 : static_cast<unsigned char>(stop[0])) - '0';
  const long estimate = NumberOf(m_job.Value(JobField::kTimeEstimate));
  // 3725 seconds become 1 hour, 2 minutes and 5 seconds; StoreFields does the reverse.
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
  ComboSetCurSel(ids::kIdStop, m_nStop);
  SetDlgItemText(ids::kIdEntryFileName, m_szFileName);
  ForEachField([this](const NumberField& field) { LimitText(field.id, field.limit); });
  SetDlgItemText(ids::kIdSheetsDone, m_job.Value(JobField::kSheetsDone));
  SetDlgItemText(ids::kIdTimeActual, FormatDuration(NumberOf(m_job.Value(JobField::kTimeActual))));
  SetDlgItemText(ids::kIdJobStatus, StatusWord(NumberOf(m_job.Value(JobField::kStatus).substr(0, 2))));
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
  m_nStop = ComboGetCurSel(ids::kIdStop);
  return CheckField(*this, kSheetsField, m_nSheets);
}

// A job the controller has finished (1 COMPLETE) or failed (10 ERROR) keeps
// its program unless it is cleared; sheets done, actual time and status
// belong to the controller and change only when the job is cleared.
void CJobEntryDlg::StoreFields() {
  const std::string status = m_job.Value(JobField::kStatus);
  // Testing the first character catches both 1 and 10. Program 0 passes whatever the status, since
  // it clears the job.
  if (status.empty() || status[0] != '1' || m_nProgram == 0) {
    m_job.Set(JobField::kProgram, ProgramSlot(m_nProgram));
  }
  if (m_nProgram == 0) {
    for (const JobField field : {JobField::kPriority, JobField::kSheetsRequired,
                                 JobField::kSheetsDone, JobField::kStop, JobField::kTimeEstimate,
                                 JobField::kTimeActual, JobField::kStatus}) {
      // Clearing writes the bare key and 0, and ignores what was typed in the other fields. The
      // job number is not in the list and stays.
      m_job.Set(field, std::string(JobSlot(field).key) + "0");
    }
    return;
  }
  // 1, 2 and 5 give (1 * 60 + 2) * 60 + 5 = 3725 seconds; the checked ranges keep it at 359999 or
  // less.
  const long estimate = (m_nHours * 60 + m_nMinutes) * 60 + m_nSeconds;
  m_job.Set(JobField::kPriority, "JP" + std::to_string(m_nPriority));
  m_job.Set(JobField::kSheetsRequired, "SR" + std::to_string(m_nSheets));
  m_job.Set(JobField::kStop, "SF" + std::to_string(m_nStop));
  m_job.Set(JobField::kTimeEstimate, "TE" + std::to_string(estimate));
}

}  // namespace tessaly
