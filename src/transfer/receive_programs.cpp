// Receiving the controller's directory, and the part programs picked from
// it with their setup data.
#include "config/dnc_config.h"
#include "config/error_table.h"
#include "link/serial.h"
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
  dialog.m_szCncName[0] = 'S';
  dialog.ShowNames();
  dialog.m_pFile = platform::DosFile::Open(g_szWorkDir + "SETUP.DAT", "w");
  if (dialog.m_pFile == nullptr) {
    ReportError(30);
    return;
  }
  dialog.SetHeaderData(dialog.m_szCncName);
  dialog.m_nOperation = kOpSetupData;
  if (dialog.RunReceiveLoop() != kReceived) return;
  CSetupData setup;
  setup.SetProgram(program);
  setup.Save(CSetupData::kFromSetupDat);
}

// Receives one marked program into the part program directory; how it
// ended.
ui::ProgramOutcome ReceiveProgram(CCommDlg& dialog, const std::string& name) {
  if (!StaysInItsDirectory(name)) {
    ReportError(30);
    return ui::ProgramOutcome::kFailed;
  }
  const std::string path = PcProgramPath(name);
  if (!ConfirmOverwrite(path, name)) return ui::ProgramOutcome::kCancelled;
  dialog.m_szCncName = name;
  dialog.m_szFileName = name;
  dialog.ShowNames();
  // The program arrives beside the one it replaces and takes its place only
  // whole: a reception that fails or is cancelled leaves the former one. A
  // host killed while receiving could not remove its file; this one does.
  platform::RemoveAbandonedFilesBeside(path);
  platform::Replacement received(path);
  if (!received.Path().empty()) dialog.m_pFile = platform::DosFile::Open(received.Path(), "wb");
  if (dialog.m_pFile == nullptr) {
    ReportError(30);
    return ui::ProgramOutcome::kFailed;
  }
  dialog.SetHeaderData(name);
  dialog.m_nOperation = kOpPartProgram;
  int result = dialog.RunReceiveLoop();
  if (result == kReceived && !received.Commit()) result = kReceiveFailed;
  if (result == kReceived) ReceiveSetupData(dialog, name);
  if (result == kReceiveFailed) ReportError(34);
  if (result == kReceiveCancelled) return ui::ProgramOutcome::kCancelled;
  return result == kReceived ? ui::ProgramOutcome::kCompleted : ui::ProgramOutcome::kFailed;
}

}  // namespace

bool OpenDirectoryFile(CCommDlg& dialog) {
  dialog.m_pFile = platform::DosFile::Open(CncDirectoryPath(), "wb");
  if (dialog.m_pFile == nullptr) {
    ReportError(30);
    return false;
  }
  dialog.m_nDataLen = 0;
  return true;
}

void ReceiveAndShowDirectory(CCommDlg& dialog) {
  dialog.ShowCaption(kCaptionReceivingDirectory);
  if (!OpenDirectoryFile(dialog)) return;
  const int result = dialog.RunReceiveLoop();
  if (result == kReceiveFailed) ReportError(34);
  if (result != kReceived || !dialog.m_directory.ReadCncDirectory()) return;
  CDirViewDlg view(dialog.m_directory);
  view.DoModal();
  dialog.m_directory.FreeList(ProgramList::kCnc);
}

bool ReceiveDirectoryAndPick(CCommDlg& dialog, char mode) {
  dialog.m_nOperation = kOpDirectory;
  const int result = dialog.RunReceiveLoop();
  if (result == kReceiveFailed) ReportError(34);
  if (result != kReceived) return false;
  if (!dialog.m_directory.ReadCncDirectory()) return true;
  CDirSelectDlg select(dialog.m_directory, mode);
  return select.DoModal() == ui::IDOK;
}

void ReceiveProgramsAndSetupData(CCommDlg& dialog) {
  if (!TheConfig().TransfersPrograms()) return;
  dialog.ShowCaption(kCaptionReceivingDirectory);
  if (!OpenDirectoryFile(dialog)) return;
  if (!ReceiveDirectoryAndPick(dialog, CDirSelectDlg::kReceiveMode)) return;
  dialog.m_nRepeat = dialog.m_directory.GetSelectedCount();
  while (dialog.m_nRepeat > 0) {
    dialog.ShowCaption(kCaptionReceivingPartProgram);
    const std::string name = dialog.m_directory.TakeNextSelected(ProgramList::kCnc);
    const ui::ProgramOutcome outcome = ReceiveProgram(dialog, name);
    const bool written = outcome == ui::ProgramOutcome::kCompleted;
    ui::TellProgramEnded({name, outcome, written ? PcProgramPath(name) : std::string()});
    --dialog.m_nRepeat;
    Delay(kPauseBetweenProgramsMs);
  }
}

}  // namespace tessaly
