// Deleting one program named by the user, or several picked from the
// controller's directory.
#include <string>

#include "config/questions.h"
#include "link/link.h"
#include "platform/ui/automation.h"
#include "platform/ui/run_observer.h"
#include "programs/dir_select_dlg.h"
#include "programs/prog_num_dlg.h"
#include "transfer/exchange_host.h"
#include "transfer/operations.h"

namespace tessaly {

namespace {

// One deletion exchange for the program named in `program`; the whole name
// is sent.
void DeleteProgram(ExchangeHost& host, const std::string& program) {
  host.ShowCaption(kCaptionDeletingPartProgram);
  // A deletion reads and stores no file, so the file is null. Passing back the file name shown
  // last keeps ShowNames from changing it.
  Transfer transfer{kOpPartProgram, nullptr, program, host.FileName()};
  host.ShowNames(transfer);
  host.RunDeleteLoop(transfer);
  // RunDeleteLoop returns nothing, so the link's status tells the outcome. It must be read before
  // another exchange replaces it.
  const LinkStatus status = host.ExchangeStatus();
  ui::TellProgramEnded({program,
                        status == LinkStatus::kDone        ? ProgramOutcome::kCompleted
                        : status == LinkStatus::kCancelled ? ProgramOutcome::kCancelled
                                                           : ProgramOutcome::kFailed,
                        {}});
}

}  // namespace

bool ConfirmSingleDeletion(const CDncConfig& /*config*/, Transfer& opened) {
  CProgNumDlg number;
  if (number.DoModal() != ui::IDOK) return false;
  // The name is stored before the question, so it stays in the transfer even after a no; the
  // return value alone tells whether to go on.
  opened.cnc_name = number.GetProgramName();
  return Ask(DNC_QUESTION_DELETE_PROGRAM, opened.cnc_name) == ui::IDYES;
}

void DeleteSingleProgram(ExchangeHost& host) { DeleteProgram(host, host.TakeOpened().cnc_name); }

void DeleteSeveralPrograms(ExchangeHost& host) {
  host.ShowCaption(kCaptionReceivingDirectory);
  Transfer directory;
  if (!OpenDirectoryFile(host, directory)) return;
  if (!ReceiveDirectoryAndPick(host, directory, CDirSelectDlg::kDeleteMode)) return;
  // The count is taken before any name is drawn. RepeatDone follows a failed deletion too: with
  // three marked and the second failing, the third is still tried unless Cancel ends the loop.
  host.BeginRepeat(host.Directory().GetSelectedCount());
  while (host.Repeating()) {
    DeleteProgram(host, host.Directory().TakeNextSelected(ProgramList::kCnc));
    host.RepeatDone();
  }
}

}  // namespace tessaly
