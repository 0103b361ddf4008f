// Copies one part program of the PC onto a floppy of the VELDA II CAD/CAM
// system as NAME.NCP in the drive's root, showing what it copies where. A
// 10 ms timer starts the copy once the dialog is on screen, so that Cancel
// before it copies nothing.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/ui/dialog.h"

namespace tessaly {

class CToFloppyDlg : public ui::Dialog {
 public:
  // Copies between files of `files`; its timer and pause follow `time`.
  CToFloppyDlg(platform::FileSystem& files, const platform::TimeScale& time);

  // Set before DoModal; held whole, whatever their length.
  std::string m_strSourcePath;
  std::string m_strTargetName;
  int m_nDriveIndex = 0;  // 0 for A:, any other value for B:

 protected:
  bool OnInitDialog() override;
  void OnTimer(unsigned id) override;
  void OnCancel() override;

 private:
  void CopyToFloppy();

  platform::FileSystem& m_files;
  const platform::TimeScale& m_time;
  std::string m_strTargetPath;
};

}  // namespace tessaly
