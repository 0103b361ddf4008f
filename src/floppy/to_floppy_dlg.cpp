/*
 * Runs the copy of one program file to a floppy inside a dialog. OnInitDialog derives the target
 * path, fills in the texts and starts a timer; the first tick makes OnTimer do the whole copy in
 * one call and end the dialog. The copy's callback pumps a window message, so the dialog can still
 * react while OnTimer has not returned.
 */
#include "floppy/to_floppy_dlg.h"

#include "floppy/floppy_messages.h"
#include "platform/ui/message_loop.h"
#include "programs/program_names.h"
#include "programs/program_paths.h"
#include "programs/program_text_copy.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"

namespace tessaly {

namespace {

using namespace resources;

constexpr unsigned kStartTimer = 1;
constexpr platform::Millis kStartPeriodMs = 10;
constexpr unsigned kCompletedPauseMs = 100;

}  // namespace

CToFloppyDlg::CToFloppyDlg(platform::FileSystem& files, const platform::TimeScale& time)
    : ui::Dialog(Template(DNC_TEMPLATE_TO_FLOPPY)), m_files(files), m_time(time) {}

bool CToFloppyDlg::OnInitDialog() {
  m_strTargetPath = FloppyProgramPath(m_nDriveIndex, m_strTargetName);
  CenterWindow();
  SetDlgItemText(DNC_ID_FLOPPY_STATUS, "File transfer...");
  SetDlgItemText(DNC_ID_FLOPPY_SOURCE, m_strSourcePath);
  SetDlgItemText(DNC_ID_FLOPPY_TARGET, m_strTargetPath);
  SetTimer(kStartTimer, m_time.Scaled(kStartPeriodMs));
  return true;
}

void CToFloppyDlg::OnTimer(unsigned id) {
  if (id != kStartTimer) return;
  // Stopped before any message is pumped, so that no further tick can start a second copy inside
  // this one.
  KillTimer(kStartTimer);
  ui::PumpOneMessage();
  CopyToFloppy();
  // Also reached when CopyToFloppy gave up early, so IDOK does not tell the caller that a file was
  // written.
  EndDialog(ui::IDOK);
}

// A Cancel once the copy has begun hides the dialog; the copy still runs to
// its end.
void CToFloppyDlg::OnCancel() {
  KillTimer(kStartTimer);
  EndDialog(ui::IDCANCEL);
}

void CToFloppyDlg::CopyToFloppy() {
  // A name with a separator in it would put the file outside the root.
  if (!StaysInItsDirectory(m_strTargetName)) {
    ShowCannotOpen(m_strTargetPath);
    return;
  }
  ProgramTextCopy copy(m_files);
  // Opened before the source, so a drive that is not ready is reported first.
  if (!copy.OpenTarget(m_strTargetPath)) {
    ShowCheckDriveReady(m_strTargetPath);
    return;
  }
  if (!copy.OpenSource(m_strSourcePath)) {
    ShowCannotOpen(m_strSourcePath);
    return;
  }
  const ProgramTextCopy::Outcome outcome = copy.Copy([] {
    ui::PumpOneMessage();
    return true;
  });
  if (outcome == ProgramTextCopy::Outcome::kWriteFailed) ShowCheckDriveReady(m_strTargetPath);
  SetDlgItemText(DNC_ID_FLOPPY_STATUS, "Completed");
  platform::Delay(m_time, kCompletedPauseMs);
}

}  // namespace tessaly
