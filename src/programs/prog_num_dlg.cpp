/*
 * Keeps the typed number up to date at each change of the field, and checks its range only on OK,
 * when the program name is made from it.
 */
#include "programs/prog_num_dlg.h"

#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "programs/program_names.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"

namespace tessaly {

namespace {

using namespace resources;

constexpr int kNumberDigits = 4;
constexpr int kNoNumber = -1;
constexpr std::string_view kOutOfRange = "Please enter an integer between 0 and 9999";

}  // namespace

CProgNumDlg::CProgNumDlg() : ui::Dialog(Template(DNC_TEMPLATE_PROGRAM_NUMBER)) {
  OnNotify(DNC_ID_PROGRAM_NUMBER, ui::Notify::kChanged, [this] { ReadProgramNumber(); });
}

bool CProgNumDlg::OnInitDialog() {
  CenterWindow();
  LimitText(DNC_ID_PROGRAM_NUMBER, kNumberDigits);
  if (!m_strGivenName.empty()) SetWindowText("Part Program Name: " + m_strGivenName);
  return true;
}

void CProgNumDlg::ReadProgramNumber() {
  bool translated = false;
  // Read as signed, so that "-5" arrives as -5 and OnOK refuses it.
  const long number = GetDlgItemInt(DNC_ID_PROGRAM_NUMBER, &translated, true);
  // An empty field becomes -1, which fails the same range check as a number that is too low.
  m_nProgramNumber = translated ? static_cast<int>(number) : kNoNumber;
}

void CProgNumDlg::OnOK() {
  if (m_nProgramNumber < 0 || m_nProgramNumber > kHighestProgramNumber) {
    ui::MessageBox(kOutOfRange, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    GotoDlgCtrl(DNC_ID_PROGRAM_NUMBER);
    // Selects the whole field, so the next digit typed replaces the refused entry.
    SetSel(DNC_ID_PROGRAM_NUMBER, 0, -1);
    return;
  }
  m_strProgramName = ProgramNameFromNumber(m_nProgramNumber);
  EndDialog(ui::IDOK);
}

}  // namespace tessaly
