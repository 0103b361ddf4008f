// Asks for a part program number from 0 to 9999 and turns it into the
// program name "O" and four digits.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/dialog.h"

namespace tessaly {

class CProgNumDlg : public ui::Dialog {
 public:
  CProgNumDlg();

  // A name to show in the caption ("Part Program Name: " and the name);
  // set before DoModal.
  void SetGivenName(std::string_view name) { m_strGivenName = name; }
  // After OK the entered program, e.g. O0042; empty after Cancel.
  const std::string& GetProgramName() const { return m_strProgramName; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void ReadProgramNumber();

  // The number as last read from the field; -1 when it holds no number.
  int m_nProgramNumber = 0;
  std::string m_strGivenName;
  std::string m_strProgramName;
};

}  // namespace tessaly
