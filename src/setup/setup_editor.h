// The setup editor: shows the setup record of one part program, stores it in
// the program's setup files on Save, and writes its comment into the part
// program. Cancel writes nothing.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "setup/editor_fields.h"
#include "setup/setup_data.h"

namespace tessaly {

class CEditSetupDlg : public ui::Dialog {
 public:
  // The setup files and the part program are files of `files`.
  CEditSetupDlg(platform::FileSystem& files, const CDncConfig& config);

  // The program whose setup data are edited, held whole.
  void SetProgramName(const std::string& program_name) { m_strProgramName = program_name; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void RegisterChangeHandlers();
  void ShowFields();
  // The dialog's data checks; the first that fails shows its message.
  bool CheckFields();

  platform::FileSystem& m_files;
  const CDncConfig& m_config;
  std::string m_strProgramName;
  SetupEditorFields m_fields;
  CSetupData m_setup;
};

// Runs the editor for `program_name` (the EditSetup export).
void RunEditSetup(platform::FileSystem& files, const CDncConfig& config,
                  const std::string& program_name);

}  // namespace tessaly
