// What the two dialogs that show the controller's directory share: the list
// with its column tab stops and entries, and the counts below it.
#pragma once

#include "platform/ui/dialog.h"
#include "programs/program_directory.h"

namespace tessaly {

class CDirectoryDlg : public ui::Dialog {
 protected:
  // Shows a copy of `directory`; every entry starts unmarked.
  CDirectoryDlg(int template_id, const CProgramDirectory& directory);

  bool OnInitDialog() override;

  CProgramDirectory m_directory;

 private:
  void SetColumnTabStops();
  void FillList();
  void ShowCounts();
};

}  // namespace tessaly
