// The job entry editor: edits one job of a schedule (program, priority,
// sheets required, stop flag, time estimate) and shows what the controller
// reported for it (sheets done, actual time, status).
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "schedule/schedule_record.h"

namespace tessaly {

class CJobEntryDlg : public ui::Dialog {
 public:
  CJobEntryDlg();

  // The job being edited: copied in before each run, out after OK.
  JobBlock m_job = DefaultJobBlock(1);
  // The schedule's file name, shown at the top.
  std::string m_szFileName;

  // The fields' values, live while typing, checked on OK.
  long m_nPriority = 0;
  long m_nHours = 0;
  long m_nMinutes = 0;
  long m_nSeconds = 0;
  long m_nProgram = 0;
  int m_nStop = -1;  // line of the Stop list: 0 N, 1 Y, -1 none
  long m_nSheets = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void ShowFields();
  // Reads the fields as the dialog checks them; false at the first that
  // fails, with its message shown.
  bool CheckFields();
  void StoreFields();
};

}  // namespace tessaly
