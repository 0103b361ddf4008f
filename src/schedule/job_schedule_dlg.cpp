/*
 * Shows the jobs of a schedule as a list, opens the entry editor for the selected ones and stores
 * the result. The caller sets the file name and, where needed, the mode before running the dialog;
 * opening it loads the schedule and fills the list. Edits go into the record in memory and reach
 * the disk on OK. In file mode OK saves to the loaded file, while a schedule received from the
 * controller first needs a valid name and consent to overwrite. List lines count from 0 and jobs
 * from 1, so line n shows job n + 1.
 */
#include "schedule/job_schedule_dlg.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "config/dnc_config.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "programs/confirm_overwrite.h"
#include "programs/program_names.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"
#include "schedule/job_entry_dlg.h"
#include "schedule/job_file_dlg.h"
#include "schedule/schedule_words.h"
#include "setup/number_text.h"

namespace tessaly {

namespace {

constexpr std::string_view kNoJobSelected =
    "No Job Selected. Please select one or more jobs from the list.";

// The horizontal dialog base unit of the standard system font; a quarter
// of it is the unit of the column stops.
constexpr int kStopUnit = 8 / 4;
// Seven stops for eight columns, since the first starts at the left edge. They must match the
// column order of JobListLine; the first stop is passed on as 22 * 2 = 44.
constexpr int kColumnStops[] = {22, 34, 50, 66, 78, 96, 118};

// Pads with spaces on the left, so 7 becomes three spaces and a 7. A longer number is not cut.
std::string FourPlaces(long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%4ld", value);
  return text;
}

}  // namespace

// Builds the text of one list line, with tabs between the columns that the stops set in
// OnInitDialog line up. A stop flag other than 1, or an empty one, is shown as N.
std::string JobListLine(const JobBlock& job) {
  const std::string stop = job.Value(JobField::kStop);
  const std::vector<std::string> columns = {
      job.Value(JobField::kProgram),
      job.Value(JobField::kPriority),
      FourPlaces(NumberOf(job.Value(JobField::kSheetsRequired))),
      FourPlaces(NumberOf(job.Value(JobField::kSheetsDone))),
      !stop.empty() && stop[0] == '1' ? "Y" : "N",
      FormatDuration(NumberOf(job.Value(JobField::kTimeEstimate))),
      FormatDuration(NumberOf(job.Value(JobField::kTimeActual))),
      std::string(StatusWord(NumberOf(job.Value(JobField::kStatus).substr(0, 2)))),
  };
  std::string line;
  for (const std::string& column : columns) {
    if (!line.empty()) line += '\t';
    line += column;
  }
  return line;
}

CJobScheduleDlg::CJobScheduleDlg(platform::FileSystem& files, const CDncConfig& config,
                                 std::string work_dir)
    : ui::Dialog(resources::Template(DNC_TEMPLATE_JOB_SCHEDULE)),
      m_schedule(files, config, std::move(work_dir)),
      m_files(files),
      m_config(config) {
  OnNotify(DNC_ID_SCHEDULE_EDIT_JOBS, ui::Notify::kClicked, [this] { OnEditJobs(); });
  OnNotify(DNC_ID_SCHEDULE_JOBS, ui::Notify::kDoubleClicked, [this] { OnEditJobs(); });
  // Remembers the line last touched. It serves as the sign that a job was picked, which both
  // OnEditJobs and OnOK test.
  OnNotify(DNC_ID_SCHEDULE_JOBS, ui::Notify::kSelChange,
           [this] { m_nCurrentJob = ListGetCurSel(DNC_ID_SCHEDULE_JOBS); });
}

bool CJobScheduleDlg::OnInitDialog() {
  std::vector<int> stops;
  for (const int stop : kColumnStops) stops.push_back(stop * kStopUnit);
  ListSetTabStops(DNC_ID_SCHEDULE_JOBS, stops);
  CenterWindow();
  ShowWindow();
  // A schedule file that broke off while loading is not offered for saving.
  if (!m_schedule.Load(m_szFileName, m_nMode)) {
    // Ends the dialog as cancelled, before any field or list line is filled from a record that may
    // be only partly read.
    EndDialog(ui::IDCANCEL);
    return true;
  }
  SetDlgItemText(DNC_ID_SCHEDULE_FILE_NAME, m_szFileName);
  SetDlgItemText(DNC_ID_SCHEDULE_EDIT_DATE, m_schedule.Record().Value(kEditDateSlot));
  SetDlgItemText(DNC_ID_SCHEDULE_CURRENT_DATE, m_schedule.Record().Value(kCurrentDateSlot));
  FillJobList();
  return true;
}

// Rebuilds the whole list from the record, then recomputes the remaining sheets, so that both the
// display and a later save hold the total for the current jobs.
void CJobScheduleDlg::FillJobList() {
  ListResetContent(DNC_ID_SCHEDULE_JOBS);
  for (int number = 1; number <= kJobCount; ++number) {
    ListInsertString(DNC_ID_SCHEDULE_JOBS, number - 1, JobListLine(m_schedule.Record().Job(number)));
  }
  m_schedule.UpdateRemainingSheets();
  SetDlgItemText(DNC_ID_SCHEDULE_REMAINING_SHEETS, m_schedule.Record().Value(kRemainingSheetsSlot));
}

// The test looks at m_nCurrentJob, not at the selection: once the list was
// touched, the button with nothing selected only rebuilds the list.
void CJobScheduleDlg::OnEditJobs() {
  if (m_nCurrentJob == -1) {
    ui::MessageBox(kNoJobSelected, ui::MB_OK);
    return;
  }
  // The selection is collected before the first editor opens, so the set of jobs to edit is fixed
  // whatever happens to the list meanwhile.
  std::vector<int> selected;
  for (int line = 0; line < kJobCount; ++line) {
    if (ListGetSel(DNC_ID_SCHEDULE_JOBS, line)) selected.push_back(line);
  }
  // One editor serves all the selected jobs; it takes its fields afresh from m_job each time it
  // opens.
  CJobEntryDlg entry;
  entry.m_szFileName = m_szFileName;
  for (const int line : selected) {
    m_nCurrentJob = line;
    entry.m_job = m_schedule.Record().Job(line + 1);
    // The editor works on a copy, which goes back into the record on OK. Cancelling drops the
    // changes to this job alone and the loop moves on to the next.
    if (entry.DoModal() == ui::IDOK) m_schedule.Record().SetJob(line + 1, entry.m_job);
  }
  FillJobList();
}

// The mode decides what OK does: a received schedule is closed as OK only if SaveReceived went
// through.
void CJobScheduleDlg::OnOK() {
  if (m_nMode != kFileMode) {
    EndDialog(SaveReceived() ? ui::IDOK : ui::IDCANCEL);
    return;
  }
  // No line was ever picked, so no job can have been edited: the dialog closes as cancelled and
  // the file keeps its edit date. Once a line was picked, the schedule is saved even if nothing
  // changed.
  if (m_nCurrentJob == -1) {
    EndDialog(ui::IDCANCEL);
    return;
  }
  m_schedule.Save();
  EndDialog(ui::IDOK);
}

// A name from the controller that fails the name test (J0000, an empty
// one, one that would leave the job schedule directory) is replaced by one
// the user chooses.
bool CJobScheduleDlg::SaveReceived() {
  std::string name = m_schedule.GetFileName();
  if (!IsValidName('J', name)) {
    CJobFileDlg chooser(m_config);
    // Handing over the rejected name makes the chooser show its complaint; an empty name shows
    // none. After OK the same member holds the new name.
    chooser.m_szFileName = name;
    if (chooser.DoModal() != ui::IDOK) return false;
    name = chooser.m_szFileName;
  }
  // Asked for a chosen name as well as for a received one. Refusing gives false, and OnOK then
  // closes the dialog as cancelled with nothing saved.
  if (!ConfirmOverwrite(m_files, JobFilePath(m_config, name), name + ".SKD",
                        DNC_QUESTION_OVERWRITE_SCHEDULE))
    return false;
  // Sets the name slot as well as the path, so a replaced name also ends up inside the file.
  m_schedule.SaveAs(name);
  return true;
}

// Runs the chooser and then the editor, both modal. Cancelling the chooser ends it before a
// schedule is loaded. No working directory is given and the mode is left at its initial value.
void RunEditJobSchedule(platform::FileSystem& files, const CDncConfig& config) {
  CJobFileDlg chooser(config);
  if (chooser.DoModal() != ui::IDOK) return;
  CJobScheduleDlg editor(files, config);
  editor.m_szFileName = chooser.m_szFileName;
  editor.DoModal();
}

}  // namespace tessaly
