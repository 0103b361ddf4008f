// Receiving the controller's directory, and the part programs picked from
// it with their setup data.
#include "config/dnc_config.h"
#include "config/error_table.h"
#include "platform/replace_file.h"
#include "platform/ui/run_observer.h"
#include "platform/unique_file.h"
#include "programs/confirm_overwrite.h"
#include "programs/dir_select_dlg.h"
#include "programs/dir_view_dlg.h"
#include "programs/program_names.h"
#include "programs/program_paths.h"
#include "setup/setup_data.h"
#include "transfer/comm_dialog.h"
#include "transfer/operations.h"

namespace tessaly {

namespace {

constexpr unsigned kPauseBetweenProgramsMs = 4000;

// The setup data of a program that has just arrived.
void ReceiveSetupData(CCommDlg& dialog, const std::string& program) {
  dialog.ShowCaption(kCaptionReceivingSetupData);
  Transfer transfer{kOpSetupData, nullptr, dialog.CncName(), dialog.FileName()};
  transfer.cnc_name[0] = 'S';
  dialog.ShowNames(transfer);
  transfer.file = platform::DosFile::Open(SetupDatPath(dialog.WorkDir()), "w");
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  transfer.header = transfer.cnc_name;
  if (dialog.RunReceiveLoop(transfer) != kReceived) return;
  CSetupData setup(dialog.WorkDir());
  setup.SetProgram(program);
  setup.Save(CSetupData::kFromSetupDat);
}

// Receives one marked program into the part program directory; how it
// ended.
ui::ProgramOutcome ReceiveProgram(CCommDlg& dialog, const std::string& name) {
  if (!StaysInItsDirectory(name)) {
    ReportError(Error::kCanNotOpenFile);
    return ui::ProgramOutcome::kFailed;
  }
  const std::string path = PcProgramPath(name);
  if (!ConfirmOverwrite(path, name)) return ui::ProgramOutcome::kCancelled;
  Transfer transfer{kOpPartProgram, nullptr, name, name, name};
  dialog.ShowNames(transfer);
  // The program arrives beside the one it replaces and takes its place only
  // whole: a reception that fails or is cancelled leaves the former one. A
  // host killed while receiving could not remove its file; this one does.
  platform::RemoveAbandonedFilesBeside(path);
  platform::Replacement received(path);
  if (!received.Path().empty()) transfer.file = platform::DosFile::Open(received.Path(), "wb");
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return ui::ProgramOutcome::kFailed;
  }
  int result = dialog.RunReceiveLoop(transfer);
  if (result == kReceived && !received.Commit()) result = kReceiveFailed;
  if (result == kReceived) ReceiveSetupData(dialog, name);
  if (result == kReceiveFailed) ReportError(Error::kDataNotReceived);
  if (result == kReceiveCancelled) return ui::ProgramOutcome::kCancelled;
  return result == kReceived ? ui::ProgramOutcome::kCompleted : ui::ProgramOutcome::kFailed;
}

}  // namespace

bool OpenDirectoryFile(const CCommDlg& dialog, Transfer& transfer) {
  transfer.file = platform::DosFile::Open(CncDirectoryPath(dialog.WorkDir()), "wb");
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return false;
  }
  transfer.header.clear();
  return true;
}

void ReceiveAndShowDirectory(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionReceivingDirectory);
  Transfer transfer{kOpDirectory};
  if (!OpenDirectoryFile(dialog, transfer)) return;
  const int result = dialog.RunReceiveLoop(transfer);
  if (result == kReceiveFailed) ReportError(Error::kDataNotReceived);
  if (result != kReceived || !dialog.Directory().ReadCncDirectory(dialog.WorkDir())) return;
  CDirViewDlg view(dialog.Directory());
  view.DoModal();
  dialog.Directory().FreeList(ProgramList::kCnc);
}

bool ReceiveDirectoryAndPick(CCommDlg& dialog, Transfer& transfer, char mode) {
  transfer.operation = kOpDirectory;
  const int result = dialog.RunReceiveLoop(transfer);
  if (result == kReceiveFailed) ReportError(Error::kDataNotReceived);
  if (result != kReceived) return false;
  if (!dialog.Directory().ReadCncDirectory(dialog.WorkDir())) return true;
  CDirSelectDlg select(dialog.Directory(), mode);
  return select.DoModal() == ui::IDOK;
}

void ReceiveProgramsAndSetupData(CCommDlg& dialog) {
  if (!TheConfig().TransfersPrograms()) return;
  dialog.ShowCaption(kCaptionReceivingDirectory);
  Transfer directory;
  if (!OpenDirectoryFile(dialog, directory)) return;
  if (!ReceiveDirectoryAndPick(dialog, directory, CDirSelectDlg::kReceiveMode)) return;
  dialog.BeginRepeat(dialog.Directory().GetSelectedCount());
  while (dialog.Repeating()) {
    dialog.ShowCaption(kCaptionReceivingPartProgram);
    const std::string name = dialog.Directory().TakeNextSelected(ProgramList::kCnc);
    const ui::ProgramOutcome outcome = ReceiveProgram(dialog, name);
    const bool written = outcome == ui::ProgramOutcome::kCompleted;
    ui::TellProgramEnded({name, outcome, written ? PcProgramPath(name) : std::string()});
    dialog.RepeatDone();
    platform::Delay(kPauseBetweenProgramsMs);
  }
}

}  // namespace tessaly
