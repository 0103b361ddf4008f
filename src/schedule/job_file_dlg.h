// The job file chooser: asks for a job schedule file number from 0 to 9999,
// or lets the user browse the job schedule directory for one, and gives the
// file name J and four digits.
#pragma once

#include <string>

#include "config/dnc_config.h"
#include "platform/ui/dialog.h"

namespace tessaly {

class CJobFileDlg : public ui::Dialog {
 public:
  // Browsing starts in the job schedule directory of `config`.
  explicit CJobFileDlg(const CDncConfig& config);

  // On entry: a rejected name to complain about, normally empty. After OK:
  // J and the number in four digits.
  std::string m_szFileName;
  // The number typed or browsed; -1 while the text is no number.
  int m_nFileNumber = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnBrowse();

  const CDncConfig& m_config;
};

}  // namespace tessaly
