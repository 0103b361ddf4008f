// Sending MAIL.DAT, whatever the communication type.
#include "config/error_table.h"
#include "mail/mail_file.h"
#include "transfer/exchange_host.h"
#include "transfer/operations.h"

namespace tessaly {

void SendMailFile(ExchangeHost& host) {
  host.ShowCaption(kCaptionSendingMail);
  // Read in text mode: each CR LF on disk goes out as LF.
  Transfer transfer{kOpMail, host.Files().Open(MailFilePath(host.WorkDir()), "r")};
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  host.RunSendLoop(transfer);
}

}  // namespace tessaly
