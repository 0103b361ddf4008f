// The controller's program directory, in which the user marks the programs
// to receive (mode 'R') or to delete (mode 'D'). Each click on a line marks
// or unmarks its entry; OK needs at least one mark.
#pragma once

#include "programs/directory_dialog.h"

namespace tessaly {

class CDirSelectDlg : public CDirectoryDlg {
 public:
  static constexpr char kReceiveMode = 'R';
  static constexpr char kDeleteMode = 'D';

  // Works on a copy of `directory` and copies it back, with the user's marks
  // and selection count, only when the dialog ends with OK. Any mode letter
  // but kDeleteMode gives receive mode.
  explicit CDirSelectDlg(CProgramDirectory& directory, char mode = kReceiveMode);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void ShowDeleteModeTexts();

  CProgramDirectory& m_result;
  char m_cMode;
};

}  // namespace tessaly
