/*
 * Lets the user mark entries in the dialog's own copy of the directory and hands the copy back on
 * OK. The caller's directory is held by reference, so it must outlive the dialog.
 */
#include "programs/dir_select_dlg.h"

#include <string_view>

#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "resources/program_dialog_texts.h"
#include "tessalydnc_ids.h"

namespace tessaly {

namespace {

using namespace resources;

constexpr std::string_view kNothingSelected =
    "No Part Programs Selected. Please select one or more part program from the list.";

}  // namespace

CDirSelectDlg::CDirSelectDlg(CProgramDirectory& directory, char mode)
    : CDirectoryDlg(DNC_TEMPLATE_DIRECTORY_SELECT, directory), m_result(directory), m_cMode(mode) {
  // The list's caret line is the one just clicked.
  OnNotify(DNC_ID_PROGRAM_LIST, ui::Notify::kSelChange, [this] {
    // The list's line number serves as the entry's index because the base class fills the list in
    // the directory's order.
    m_directory.ToggleMark(ProgramList::kCnc, ListGetCurSel(DNC_ID_PROGRAM_LIST));
  });
}

bool CDirSelectDlg::OnInitDialog() {
  if (m_cMode == kDeleteMode) ShowDeleteModeTexts();
  return CDirectoryDlg::OnInitDialog();
}

void CDirSelectDlg::ShowDeleteModeTexts() {
  SetDlgItemText(DNC_ID_INSTRUCTION_1, kDeleteInstructionLine1);
  SetDlgItemText(DNC_ID_INSTRUCTION_2, kDeleteInstructionLine2);
  SetDlgItemText(ui::IDOK, kDeleteButton);
}

void CDirSelectDlg::OnOK() {
  // With nothing marked the dialog stays open and the caller's directory is untouched.
  if (!m_directory.HasSelection()) {
    ui::MessageBox(kNothingSelected, ui::MB_OK);
    return;
  }
  m_result = m_directory;
  EndDialog(ui::IDOK);
}

}  // namespace tessaly
