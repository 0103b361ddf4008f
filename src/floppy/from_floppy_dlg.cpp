#include "floppy/from_floppy_dlg.h"

#include "floppy/floppy_messages.h"
#include "platform/ui/message_loop.h"
#include "programs/program_paths.h"
#include "programs/program_text_copy.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"

namespace tessaly {

namespace {

using namespace resources;

constexpr std::string_view kTransferring =
    "Transfering file(s)...\nPlease wait or hit the \"Cancel\" button to exit.";

}  // namespace

CFromFloppyDlg::CFromFloppyDlg(platform::FileSystem& files, const CDncConfig& config)
    : ui::Dialog(Template(DNC_TEMPLATE_FROM_FLOPPY)), m_files(files), m_config(config) {
  OnNotify(DNC_ID_FLOPPY_DRIVE, ui::Notify::kSelEndOk, [this] { FillFileList(); });
  OnNotify(DNC_ID_FLOPPY_FILES, ui::Notify::kSelChange, [this] { ToggleFile(); });
}

bool CFromFloppyDlg::OnInitDialog() {
  CenterWindow();
  ComboSetCurSel(DNC_ID_FLOPPY_DRIVE, m_nDriveIndex);
  FillFileList();
  return true;
}

// A running transfer takes its names from the list: neither a drive change
// nor a click may alter it.
void CFromFloppyDlg::FillFileList() {
  if (TransferRuns()) return;
  m_nDriveIndex = ComboGetCurSel(DNC_ID_FLOPPY_DRIVE);
  m_directory.ScanDrive(m_files, m_nDriveIndex);
  ListResetContent(DNC_ID_FLOPPY_FILES);
  for (int i = 0; i < m_directory.GetEntryCount(ProgramList::kLocal); ++i) {
    ListInsertString(DNC_ID_FLOPPY_FILES, i, m_directory.FormatEntryLine(ProgramList::kLocal, i, true));
  }
}

void CFromFloppyDlg::ToggleFile() {
  if (TransferRuns()) return;
  m_directory.ToggleMark(ProgramList::kLocal, ListGetCurSel(DNC_ID_FLOPPY_FILES));
}

void CFromFloppyDlg::OnOK() {
  // A second Transfer while one runs leaves it alone.
  if (TransferRuns()) return;
  m_nFilesLeft = m_directory.GetSelectedCount();
  if (TransferRuns()) SetDlgItemText(DNC_ID_FLOPPY_TRANSFER_STATUS, kTransferring);
  while (TransferRuns()) {
    ui::PumpOneMessage();
    if (!TransferRuns() || !CopyNextFile()) break;
    --m_nFilesLeft;
  }
  m_nFilesLeft = 0;
  EndDialog(ui::IDOK);
}

void CFromFloppyDlg::OnCancel() {
  if (TransferRuns()) {
    m_nFilesLeft = 0;
    return;
  }
  EndDialog(ui::IDCANCEL);
}

bool CFromFloppyDlg::CopyNextFile() {
  const ProgramEntry* taken = m_directory.TakeNextSelectedEntry(ProgramList::kLocal);
  if (taken == nullptr) return false;
  const std::string target = PcProgramPath(m_config, taken->name);
  // The file as listed: its extension in the case the disk has it.
  const std::string source = FloppyRoot(m_nDriveIndex) + taken->file_name;
  ProgramTextCopy copy(m_files);
  if (!copy.OpenTarget(target)) {
    ShowCannotOpen(target);
    return false;
  }
  if (!copy.OpenSource(source)) {
    ShowCheckDriveReady(source);
    return true;
  }
  const ProgramTextCopy::Outcome outcome = copy.Copy([this] {
    ui::PumpOneMessage();
    return TransferRuns();
  });
  // A PC disk that refuses the copy would refuse the next ones as well.
  if (outcome == ProgramTextCopy::Outcome::kWriteFailed) {
    ShowCannotOpen(target);
    return false;
  }
  return true;
}

}  // namespace tessaly
