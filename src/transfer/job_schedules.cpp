// Sending a job schedule to the controller and receiving its schedule,
// which then opens in the job schedule editor.
#include "config/dnc_config.h"
#include "config/error_table.h"
#include "schedule/job_file_dlg.h"
#include "schedule/job_schedule.h"
#include "schedule/job_schedule_dlg.h"
#include "transfer/comm_dialog.h"
#include "transfer/operations.h"

namespace tessaly {

bool ChooseJobScheduleFile(Transfer& opened) {
  CJobFileDlg chooser;
  if (chooser.DoModal() != ui::IDOK) return false;
  opened.file_name = chooser.m_szFileName;
  return true;
}

void SendJobScheduleData(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionSendingJobSchedule);
  const std::string job = dialog.TakeOpened().file_name;
  CJobSchedule schedule(dialog.WorkDir());
  Transfer transfer{kOpJobSchedule, schedule.ExportScheduleFile(job), job, job, job};
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  dialog.ShowNames(transfer);
  if (!TheConfig().TransfersPrograms()) return;
  dialog.RunSendLoop(transfer);
}

void ReceiveJobScheduleData(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionReceivingJobSchedule);
  Transfer transfer{kOpJobSchedule, platform::DosFile::Open(ScheduleDatPath(dialog.WorkDir()), "w")};
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  const int result = dialog.RunReceiveLoop(transfer);
  if (result == kReceiveFailed) ReportError(Error::kDataNotReceived);
  if (result != kReceived) return;
  CJobSchedule schedule(dialog.WorkDir());
  if (!schedule.ReadScheduleFile()) return;
  CJobScheduleDlg editor(dialog.WorkDir());
  editor.m_nMode = CJobScheduleDlg::kReceivedMode;
  editor.m_szFileName = schedule.GetFileName();
  editor.DoModal();
}

}  // namespace tessaly
