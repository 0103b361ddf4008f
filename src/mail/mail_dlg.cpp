/*
 * Runs the composer from one table of four fields, which drives the copying of text into the
 * members, the length limits and the check for empty fields. Change notifications keep the members
 * in step with the controls, so OnOK works from the members alone. The file is written only once
 * no field is empty, and the dialog's result tells the caller whether that succeeded.
 */
#include "mail/mail_dlg.h"

#include <array>
#include <string_view>
#include <utility>

#include "config/error_table.h"
#include "mail/mail_file.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"

namespace tessaly {

namespace {

using namespace resources;

constexpr int kLineLimit = 79;
constexpr int kMessageLimit = 1027;

struct FieldPrompt {
  int id;
  // A pointer to member lets one constant table serve any dialog object; this->*field.member picks
  // the text.
  std::string CMailDlg::*member;
  std::string_view prompt;
};

// In the order the fields are checked.
const std::array<FieldPrompt, 4> kFields = {{
    {DNC_ID_MAIL_FROM, &CMailDlg::m_strFrom, "Please Enter Information for the field From:"},
    {DNC_ID_MAIL_TO, &CMailDlg::m_strTo, "Please Enter Information for the field To:"},
    {DNC_ID_MAIL_SUBJECT, &CMailDlg::m_strSubject, "Please Enter Information for the field Subject:"},
    {DNC_ID_MAIL_MESSAGE, &CMailDlg::m_strMessage, "Please Enter the content of mail."},
}};

}  // namespace

CMailDlg::CMailDlg(platform::FileSystem& files, std::string work_dir)
    : ui::Dialog(Template(DNC_TEMPLATE_MAIL)), m_files(files), m_strWorkDir(std::move(work_dir)) {
  for (const FieldPrompt& field : kFields) {
    OnNotify(field.id, ui::Notify::kChanged,
             [this, field] { this->*field.member = GetDlgItemText(field.id); });
  }
}

bool CMailDlg::OnInitDialog() {
  CenterWindow();
  const platform::LocalDateTime now = platform::Now();
  SetDlgItemText(DNC_ID_MAIL_DATE, FormatMailDate(now));
  SetDlgItemText(DNC_ID_MAIL_TIME, FormatMailTime(now));
  for (const FieldPrompt& field : kFields) {
    LimitText(field.id, field.id == DNC_ID_MAIL_MESSAGE ? kMessageLimit : kLineLimit);
  }
  return true;
}

bool CMailDlg::PromptForEmptyField() {
  for (const FieldPrompt& field : kFields) {
    // Only a text of length zero counts as empty; a single space passes.
    if (!(this->*field.member).empty()) continue;
    ui::MessageBox(field.prompt, ui::MB_OK);
    GotoDlgCtrl(field.id);
    SetSel(field.id, 0, -1);
    return true;
  }
  return false;
}

void CMailDlg::OnOK() {
  if (PromptForEmptyField()) return;
  const MailFields fields{m_strFrom, m_strTo, m_strSubject, m_strMessage};
  // The time is read again here, so the mail can carry a later time than the one shown since the
  // dialog opened.
  if (!WriteMailFile(m_files, m_strWorkDir, fields, platform::Now())) {
    ReportError(Error::kCanNotOpenFile);
    EndDialog(ui::IDCANCEL);
    return;
  }
  EndDialog(ui::IDOK);
}

}  // namespace tessaly
