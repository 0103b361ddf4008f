// Sending MAIL.DAT, whatever the communication type.
#include "config/error_table.h"
#include "mail/mail_file.h"
#include "transfer/comm_dialog.h"
#include "transfer/operations.h"

namespace tessaly {

void SendMailFile(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionSendingMail);
  // Read in text mode: each CR LF on disk goes out as LF.
  Transfer transfer{kOpMail, platform::DosFile::Open(MailFilePath(dialog.WorkDir()), "r")};
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  dialog.RunSendLoop(transfer);
}

}  // namespace tessaly
