#include "programs/directory_dialog.h"

#include "tessalydnc_ids.h"
#include "resources/templates.h"

namespace tessaly {

namespace {

using namespace resources;

// The horizontal dialog base unit of the standard system font (what
// GetDialogBaseUnits gives on a standard display); a quarter of it is the
// unit of the column stops: 24, 44 and 142 of them give 48, 88 and 284.
constexpr int kSystemBaseUnitX = 8;
constexpr int kStopUnit = kSystemBaseUnitX / 4;
constexpr int kNumberColumn = 24;
constexpr int kCommentColumn = 44;
constexpr int kSizeColumn = 142;

}  // namespace

CDirectoryDlg::CDirectoryDlg(int template_id, const CProgramDirectory& directory)
    : ui::Dialog(Template(template_id)), m_directory(directory) {}

bool CDirectoryDlg::OnInitDialog() {
  CenterWindow();
  SetColumnTabStops();
  FillList();
  ShowCounts();
  return true;
}

void CDirectoryDlg::SetColumnTabStops() {
  ListSetTabStops(DNC_ID_PROGRAM_LIST, {kNumberColumn * kStopUnit, kCommentColumn * kStopUnit,
                                   kSizeColumn * kStopUnit});
}

void CDirectoryDlg::FillList() {
  ListResetContent(DNC_ID_PROGRAM_LIST);
  const int count = m_directory.GetEntryCount(ProgramList::kCnc);
  for (int i = 0; i < count; ++i) {
    ListInsertString(DNC_ID_PROGRAM_LIST, i, m_directory.FormatEntryLine(ProgramList::kCnc, i, false));
  }
}

void CDirectoryDlg::ShowCounts() {
  SetDlgItemInt(DNC_ID_PROGRAM_COUNT, m_directory.GetProgramCount(), false);
  SetDlgItemInt(DNC_ID_PROGRAMS_REMAINING, m_directory.GetProgramsRemaining(), false);
  SetDlgItemText(DNC_ID_MEMORY_REMAINING, m_directory.GetMemoryRemainingText());
  SetDlgItemInt(DNC_ID_MEMORY_FEET, m_directory.GetMemoryRemainingFeet(), false);
}

}  // namespace tessaly
