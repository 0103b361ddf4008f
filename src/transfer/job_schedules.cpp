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

bool ChooseJobScheduleFile(CCommDlg& dialog) {
  CJobFileDlg chooser;
  if (chooser.DoModal() != ui::IDOK) return false;
  dialog.m_szJobName = chooser.m_szFileName;
  return true;
}

void SendJobScheduleData(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionSendingJobSchedule);
  CJobSchedule schedule;
  dialog.m_pFile = schedule.ExportScheduleFile(dialog.m_szJobName);
  if (dialog.m_pFile == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  dialog.m_szFileName = dialog.m_szJobName;
  dialog.m_szCncName = dialog.m_szJobName;
  dialog.ShowNames();
  dialog.SetHeaderData(dialog.m_szCncName);
  if (!TheConfig().TransfersPrograms()) {
    dialog.m_pFile.reset();
    return;
  }
  dialog.RunSendLoop();
}

void ReceiveJobScheduleData(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionReceivingJobSchedule);
  dialog.m_pFile = platform::DosFile::Open(ScheduleDatPath(), "w");
  if (dialog.m_pFile == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  dialog.m_nDataLen = 0;
  const int result = dialog.RunReceiveLoop();
  if (result == kReceiveFailed) ReportError(Error::kDataNotReceived);
  if (result != kReceived) return;
  CJobSchedule schedule;
  if (!schedule.ReadScheduleFile()) return;
  CJobScheduleDlg editor;
  editor.m_nMode = CJobScheduleDlg::kReceivedMode;
  editor.m_szFileName = schedule.GetFileName();
  editor.DoModal();
}

}  // namespace tessaly
