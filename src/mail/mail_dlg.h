// The mail composer: sender, addressee, subject and message, checked in that
// order, then written as MAIL.DAT for the communication dialog to send.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/ui/dialog.h"

namespace tessaly {

class CMailDlg : public ui::Dialog {
 public:
  // MAIL.DAT is written into `work_dir` (with its separator) in `files`.
  CMailDlg(platform::FileSystem& files, std::string work_dir);

  // Each always equals its field's whole text.
  std::string m_strFrom;
  std::string m_strTo;
  std::string m_strSubject;
  std::string m_strMessage;

 protected:
  // Shows the date and time of opening and limits the fields.
  bool OnInitDialog() override;
  // Prompts for the first empty field and stays open; otherwise writes
  // MAIL.DAT and ends with IDOK, the sign for the caller to send it. A
  // MAIL.DAT that cannot be written reports error 30 and ends with IDCANCEL.
  void OnOK() override;

 private:
  platform::FileSystem& m_files;
  std::string m_strWorkDir;
  // Shows the prompt of the first empty field and selects that field; false
  // when none is empty.
  bool PromptForEmptyField();
};

}  // namespace tessaly
