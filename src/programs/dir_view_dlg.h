// The controller's program directory, shown only; ends with OK (or Escape).
#pragma once

#include "programs/directory_dialog.h"
#include "resources/program_dialog_ids.h"

namespace tessaly {

class CDirViewDlg : public CDirectoryDlg {
 public:
  explicit CDirViewDlg(const CProgramDirectory& directory)
      : CDirectoryDlg(resources::kDirViewTemplateId, directory) {}
};

}  // namespace tessaly
