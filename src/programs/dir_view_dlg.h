// The controller's program directory, shown only; ends with OK (or Escape).
#pragma once

#include "programs/directory_dialog.h"
#include "tessalydnc_ids.h"

namespace tessaly {

class CDirViewDlg : public CDirectoryDlg {
 public:
  explicit CDirViewDlg(const CProgramDirectory& directory)
      : CDirectoryDlg(DNC_TEMPLATE_DIRECTORY_VIEW, directory) {}
};

}  // namespace tessaly
