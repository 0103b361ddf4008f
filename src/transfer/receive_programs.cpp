// Receiving the controller's directory, and the part programs picked from
// it with their setup data.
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
#include "transfer/exchange_host.h"
#include "transfer/operations.h"

namespace tessaly {

namespace {

// Scaled by the host's time: at a scale of one half the pause lasts 2000 ms.
constexpr unsigned kPauseBetweenProgramsMs = 4000;

// The setup data of a program that has just arrived.
void ReceiveSetupData(ExchangeHost& host, const std::string& program) {
  host.ShowCaption(kCaptionReceivingSetupData);
  // Starts from the names shown last, which are those ReceiveProgram showed for the program
  // itself.
  Transfer transfer{kOpSetupData, nullptr, host.CncName(), host.FileName()};
  // The letter replaces the first character, so the name must not be empty: O1234 becomes S1234.
  transfer.cnc_name[0] = 'S';
  host.ShowNames(transfer);
  transfer.file = host.Files().Open(SetupDatPath(host.WorkDir()), "w");
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  // Copied only after the letter was changed, because the request's header block must ask for the
  // S name.
  transfer.header = transfer.cnc_name;
  // A setup reception that fails or is cancelled ends here and leaves the program's own outcome as
  // completed.
  if (host.RunReceiveLoop(transfer) != kReceived) return;
  CSetupData setup(host.Files(), host.Config(), host.WorkDir());
  // The setup data is filed under the program's own name, not under the S name used on the line.
  setup.SetProgram(program);
  setup.Save(CSetupData::kFromSetupDat);
}

// Receives one marked program into the part program directory; how it
// ended.
ProgramOutcome ReceiveProgram(ExchangeHost& host, const std::string& name) {
  // The name comes from the controller and becomes part of a path on the PC, so it is checked
  // before the path is built.
  if (!StaysInItsDirectory(name)) {
    ReportError(Error::kCanNotOpenFile);
    return ProgramOutcome::kFailed;
  }
  const std::string path = PcProgramPath(host.Config(), name);
  // Asked before the request, so declining costs no exchange; it counts as cancelled for this
  // program only, and the caller's loop goes on.
  if (!ConfirmOverwrite(host.Files(), path, name, DNC_QUESTION_OVERWRITE_PROGRAM))
    return ProgramOutcome::kCancelled;
  Transfer transfer{kOpPartProgram, nullptr, name, name, name};
  host.ShowNames(transfer);
  // The program arrives beside the one it replaces and takes its place only
  // whole: a reception that fails or is cancelled leaves the former one. A
  // host killed while receiving could not remove its file; this one does.
  platform::RemoveAbandonedFilesBeside(host.Files(), path);
  platform::Replacement received(host.Files(), path);
  // An empty path means that no replacement file could be had. The file then stays null, and the
  // test below handles this case together with a failed open.
  if (!received.Path().empty()) transfer.file = host.Files().Open(received.Path(), "wb");
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return ProgramOutcome::kFailed;
  }
  int result = host.RunReceiveLoop(transfer);
  // The loop closes the file before it returns kReceived, so the whole program is on disk when it
  // takes its place. A failed commit counts as a failed reception, which skips the setup data and
  // reports the error below.
  if (result == kReceived && !received.Commit()) result = kReceiveFailed;
  if (result == kReceived) ReceiveSetupData(host, name);
  if (result == kReceiveFailed) ReportError(Error::kDataNotReceived);
  if (result == kReceiveCancelled) return ProgramOutcome::kCancelled;
  return result == kReceived ? ProgramOutcome::kCompleted : ProgramOutcome::kFailed;
}

}  // namespace

bool OpenDirectoryFile(const ExchangeHost& host, Transfer& transfer) {
  transfer.file = host.Files().Open(CncDirectoryPath(host.WorkDir()), "wb");
  if (transfer.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return false;
  }
  // The directory request names no program, so its header block carries no data.
  transfer.header.clear();
  return true;
}

void ReceiveAndShowDirectory(ExchangeHost& host) {
  host.ShowCaption(kCaptionReceivingDirectory);
  Transfer transfer{kOpDirectory};
  if (!OpenDirectoryFile(host, transfer)) return;
  const int result = host.RunReceiveLoop(transfer);
  if (result == kReceiveFailed) ReportError(Error::kDataNotReceived);
  if (result != kReceived || !host.Directory().ReadCncDirectory(host.Files(), host.WorkDir())) {
    return;
  }
  CDirViewDlg view(host.Directory());
  view.DoModal();
  // The directory object outlives this operation's dialog, so the list is freed here.
  // ReceiveDirectoryAndPick keeps it instead, because its callers still draw the marked names from
  // it.
  host.Directory().FreeList(ProgramList::kCnc);
}

bool ReceiveDirectoryAndPick(ExchangeHost& host, Transfer& transfer, char mode) {
  // Set here because the callers pass a transfer in which only the file and the empty header have
  // been prepared.
  transfer.operation = kOpDirectory;
  const int result = host.RunReceiveLoop(transfer);
  if (result == kReceiveFailed) ReportError(Error::kDataNotReceived);
  if (result != kReceived) return false;
  if (!host.Directory().ReadCncDirectory(host.Files(), host.WorkDir())) return true;
  CDirSelectDlg select(host.Directory(), mode);
  return select.DoModal() == ui::IDOK;
}

void ReceiveProgramsAndSetupData(ExchangeHost& host) {
  // Tested before the directory file is opened, so the former one stays untouched when programs
  // are not transferred.
  if (!host.Config().TransfersPrograms()) return;
  host.ShowCaption(kCaptionReceivingDirectory);
  Transfer directory;
  if (!OpenDirectoryFile(host, directory)) return;
  if (!ReceiveDirectoryAndPick(host, directory, CDirSelectDlg::kReceiveMode)) return;
  host.BeginRepeat(host.Directory().GetSelectedCount());
  while (host.Repeating()) {
    host.ShowCaption(kCaptionReceivingPartProgram);
    const std::string name = host.Directory().TakeNextSelected(ProgramList::kCnc);
    const ProgramOutcome outcome = ReceiveProgram(host, name);
    const bool written = outcome == ProgramOutcome::kCompleted;
    // The observer gets a path only for a program that was stored; after a failure or a refusal it
    // is empty, even if an older file is still there.
    const std::string path = written ? PcProgramPath(host.Config(), name) : std::string();
    ui::TellProgramEnded({name, outcome, path});
    host.RepeatDone();
    // The pause follows each turn, including a failed one and the last.
    platform::Delay(host.Time(), kPauseBetweenProgramsMs);
  }
}

}  // namespace tessaly
