// Deleting one program named by the user, or several picked from the
// controller's directory.
#include <string>

#include "programs/dir_select_dlg.h"
#include "programs/prog_num_dlg.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "platform/ui/run_observer.h"
#include "transfer/comm_dialog.h"
#include "transfer/operations.h"

namespace tessaly {

namespace {

// One deletion exchange for the program named in `program`; the whole name
// is sent.
void DeleteProgram(CCommDlg& dialog, const std::string& program) {
  dialog.ShowCaption(kCaptionDeletingPartProgram);
  Transfer transfer{kOpPartProgram, nullptr, program, dialog.FileName()};
  dialog.ShowNames(transfer);
  dialog.RunDeleteLoop(transfer);
  const int status = dialog.Link().m_nStatus;
  ui::TellProgramEnded({program,
                        status == kStatusDone        ? ui::ProgramOutcome::kCompleted
                        : status == kStatusCancelled ? ui::ProgramOutcome::kCancelled
                                                     : ui::ProgramOutcome::kFailed,
                        {}});
}

}  // namespace

bool ConfirmSingleDeletion(Transfer& opened) {
  CProgNumDlg number;
  if (number.DoModal() != ui::IDOK) return false;
  opened.cnc_name = number.GetProgramName();
  const std::string question =
      "Are you sure? You want to delete Part Program: " + opened.cnc_name + "?";
  return ui::MessageBox(question, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

void DeleteSingleProgram(CCommDlg& dialog) { DeleteProgram(dialog, dialog.TakeOpened().cnc_name); }

void DeleteSeveralPrograms(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionReceivingDirectory);
  Transfer directory;
  if (!OpenDirectoryFile(dialog, directory)) return;
  if (!ReceiveDirectoryAndPick(dialog, directory, CDirSelectDlg::kDeleteMode)) return;
  dialog.BeginRepeat(dialog.Directory().GetSelectedCount());
  while (dialog.Repeating()) {
    DeleteProgram(dialog, dialog.Directory().TakeNextSelected(ProgramList::kCnc));
    dialog.RepeatDone();
  }
}

}  // namespace tessaly
