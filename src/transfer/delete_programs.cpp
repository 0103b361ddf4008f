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

// One deletion exchange for the program in m_szCncName; the whole name is
// sent.
void DeleteProgram(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionDeletingPartProgram);
  dialog.ShowNames();
  dialog.m_nOperation = kOpPartProgram;
  dialog.m_nDirection = kToController;
  dialog.m_szPrefix = dialog.m_szCncName;
  dialog.RunDeleteLoop();
  const int status = dialog.m_link.m_nStatus;
  ui::TellProgramEnded({dialog.m_szCncName,
                        status == kStatusDone        ? ui::ProgramOutcome::kCompleted
                        : status == kStatusCancelled ? ui::ProgramOutcome::kCancelled
                                                     : ui::ProgramOutcome::kFailed,
                        {}});
}

}  // namespace

bool ConfirmSingleDeletion(CCommDlg& dialog) {
  CProgNumDlg number;
  if (number.DoModal() != ui::IDOK) return false;
  dialog.m_szCncName = number.GetProgramName();
  const std::string question =
      "Are you sure? You want to delete Part Program: " + dialog.m_szCncName + "?";
  return ui::MessageBox(question, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

void DeleteSingleProgram(CCommDlg& dialog) { DeleteProgram(dialog); }

void DeleteSeveralPrograms(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionReceivingDirectory);
  dialog.m_nOperation = kOpPartProgram;
  dialog.m_nDirection = kFromController;
  if (!OpenDirectoryFile(dialog)) return;
  if (!ReceiveDirectoryAndPick(dialog, CDirSelectDlg::kDeleteMode)) return;
  dialog.m_nRepeat = dialog.m_directory.GetSelectedCount();
  while (dialog.m_nRepeat > 0) {
    dialog.m_szCncName = dialog.m_directory.TakeNextSelected(ProgramList::kCnc);
    DeleteProgram(dialog);
    --dialog.m_nRepeat;
  }
}

}  // namespace tessaly
