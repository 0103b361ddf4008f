// Lists the part program files (NAME.NCP) on a floppy of the VELDA II
// CAD/CAM system and copies the ones the user marks into the part program
// directory, in name order, under the PC's naming rule.
#pragma once

#include "config/dnc_config.h"
#include "platform/file_system.h"
#include "platform/ui/dialog.h"
#include "programs/program_directory.h"

namespace tessaly {

class CFromFloppyDlg : public ui::Dialog {
 public:
  // Copies from the floppy into the part program directory of `config`,
  // files of `files`.
  CFromFloppyDlg(platform::FileSystem& files, const CDncConfig& config);

  // 0 for A:, 1 for B:; set before DoModal.
  int m_nDriveIndex = -1;

 protected:
  bool OnInitDialog() override;
  // Transfer: copies the marked files, then ends with IDOK.
  void OnOK() override;
  // During a transfer: stops it before its next piece. Otherwise ends the
  // dialog with IDCANCEL.
  void OnCancel() override;

 private:
  bool TransferRuns() const { return m_nFilesLeft > 0; }
  void FillFileList();
  void ToggleFile();
  // Copies the next marked file; false when the transfer must stop.
  bool CopyNextFile();

  platform::FileSystem& m_files;
  const CDncConfig& m_config;
  CProgramDirectory m_directory;
  int m_nFilesLeft = 0;
};

}  // namespace tessaly
