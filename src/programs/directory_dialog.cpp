#include "programs/directory_dialog.h"

#include "resources/program_dialog_ids.h"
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
  ListSetTabStops(kIdProgramList, {kNumberColumn * kStopUnit, kCommentColumn * kStopUnit,
                                   kSizeColumn * kStopUnit});
}

void CDirectoryDlg::FillList() {
  ListResetContent(kIdProgramList);
  const int count = m_directory.GetEntryCount(ProgramList::kCnc);
  for (int i = 0; i < count; ++i) {
    ListInsertString(kIdProgramList, i, m_directory.FormatEntryLine(ProgramList::kCnc, i, false));
  }
}

void CDirectoryDlg::ShowCounts() {
  SetDlgItemInt(kIdProgramCount, m_directory.GetProgramCount(), false);
  SetDlgItemInt(kIdProgramsRemaining, m_directory.GetProgramsRemaining(), false);
  SetDlgItemText(kIdMemoryRemaining, m_directory.GetMemoryRemainingText());
  SetDlgItemInt(kIdMemoryFeet, m_directory.GetMemoryRemainingFeet(), false);
}

}  // namespace tessaly
