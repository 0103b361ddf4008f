// Sending a job schedule to the controller and receiving its schedule,
// which then opens in the job schedule editor.
#include "config/error_table.h"
#include "schedule/job_file_dlg.h"
#include "schedule/job_schedule.h"
#include "schedule/job_schedule_dlg.h"
#include "transfer/exchange_host.h"
#include "transfer/operations.h"

namespace tessaly {

bool ChooseJobScheduleFile(const CDncConfig& config, Transfer& opened) {
  CJobFileDlg chooser(config);
  if (chooser.DoModal() != ui::IDOK) return false;
  opened.file_name = chooser.m_szFileName;
  return true;
}

void SendJobScheduleData(ExchangeHost& host) {
  host.ShowCaption(kCaptionSendingJobSchedule);
  // The one name serves as the controller name, the file name and the header data.
  const std::string job = host.TakeOpened().file_name;
  CJobSchedule schedule(host.Files(), host.Config(), host.WorkDir());
  Transfer transfer{kOpJobSchedule, schedule.ExportScheduleFile(job), job, job, job};
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  host.ShowNames(transfer);
  // The test comes after the export and the display of the names, so a configuration that
  // transfers no programs still gets both, but nothing goes over the line.
  if (!host.Config().TransfersPrograms()) return;
  host.RunSendLoop(transfer);
}

void ReceiveJobScheduleData(ExchangeHost& host) {
  host.ShowCaption(kCaptionReceivingJobSchedule);
  // Opening for writing empties the former SCHEDULE.DAT before the request goes out, so a failed
  // or cancelled reception does not leave the old schedule there.
  Transfer transfer{kOpJobSchedule, host.Files().Open(ScheduleDatPath(host.WorkDir()), "w")};
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  const int result = host.RunReceiveLoop(transfer);
  if (result == kReceiveFailed) ReportError(Error::kDataNotReceived);
  // A cancelled reception passes the test above and leaves here without a message.
  if (result != kReceived) return;
  // The receive loop has closed the file by now, so it can be read back.
  CJobSchedule schedule(host.Files(), host.Config(), host.WorkDir());
  if (!schedule.ReadScheduleFile()) return;
  CJobScheduleDlg editor(host.Files(), host.Config(), host.WorkDir());
  editor.m_nMode = CJobScheduleDlg::kReceivedMode;
  editor.m_szFileName = schedule.GetFileName();
  editor.DoModal();
}

}  // namespace tessaly
