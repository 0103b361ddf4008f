// Sending a part program and then its setup data.
#include "transfer/send_program.h"

#include <cctype>

#include "config/dnc_config.h"
#include "config/error_table.h"
#include "link/serial.h"
#include "programs/prog_num_dlg.h"
#include "programs/program_names.h"
#include "programs/program_paths.h"
#include "setup/setup_data.h"
#include "transfer/comm_dialog.h"
#include "transfer/operations.h"

namespace tessaly {

namespace {

constexpr int kMaxNumberDigits = 4;
constexpr unsigned kPauseBeforeSetupMs = 3000;

bool IsDigit(int c) { return c >= 0 && std::isdigit(c) != 0; }

// Reads up to the first 'O' outside a comment on the first line; false at
// a line feed or the end first.
bool SkipToProgramLetter(platform::DosFile& file) {
  bool in_comment = false;
  for (int c = file.GetChar(); c != platform::kEof && c != '\n'; c = file.GetChar()) {
    if (c == '(') in_comment = true;
    if (c == ')') in_comment = false;
    if (c == 'O' && !in_comment) return true;
  }
  return false;
}

// The number after the program letter, as written; empty unless it has one
// to four digits.
std::string ReadProgramDigits(platform::DosFile& file) {
  std::string digits;
  for (int c = file.GetChar(); IsDigit(c) && digits.size() <= kMaxNumberDigits; c = file.GetChar()) {
    digits += static_cast<char>(c);
  }
  if (digits.empty() || digits.size() > kMaxNumberDigits) return {};
  return "O" + digits;
}

}  // namespace

NumberSearch FindProgramNumber(std::unique_ptr<platform::DosFile>& file, const std::string& path,
                               std::string& number) {
  std::string found;
  if (file != nullptr && SkipToProgramLetter(*file)) found = ReadProgramDigits(*file);
  const bool read_failed = file == nullptr || file->HasError();
  file = platform::DosFile::Open(path, "rb");
  if (read_failed) return NumberSearch::kReadFailed;
  if (found.empty()) return NumberSearch::kNotFound;
  number = found;
  return NumberSearch::kFound;
}

int ConfirmProgramName(std::string& name) {
  if (IsValidName('O', name)) return ui::IDOK;
  CProgNumDlg dialog;
  dialog.SetGivenName(name);
  const int result = dialog.DoModal();
  if (result == ui::IDOK) name = dialog.GetProgramName();
  return result;
}

namespace {

// Step 3 of sending: the number the program goes under, and the prefix
// sent before it when the file does not carry it. False when the file could
// not be read (error 38) or opened again (error 30), or the user cancelled
// the number dialog.
bool ChooseProgramNumber(CCommDlg& dialog, const std::string& path) {
  std::string number;
  const NumberSearch search = FindProgramNumber(dialog.m_pFile, path, number);
  if (search == NumberSearch::kReadFailed) {
    ReportError(Error::kCanNotReadFile);
    return false;
  }
  if (dialog.m_pFile == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return false;
  }
  if (search == NumberSearch::kFound) {
    dialog.m_szCncName = number;
    dialog.ShowNames();
    dialog.SetHeaderData(number);
    return true;
  }
  std::string& name = dialog.m_szFileName;
  if (ConfirmProgramName(name) != ui::IDOK) return false;
  dialog.m_szPrefix = name;
  dialog.m_szCncName = name;
  dialog.ShowNames();
  dialog.SetHeaderData(name);
  return true;
}

void SendSetupData(CCommDlg& dialog) {
  dialog.m_nOperation = kOpSetupData;
  dialog.ShowCaption(kCaptionSendingSetupData);
  CSetupData setup;
  dialog.m_pFile = setup.ExportSetupDat(dialog.m_szFileName);
  if (dialog.m_pFile == nullptr) return;
  if (!dialog.m_szCncName.empty()) dialog.m_szCncName[0] = 'S';
  dialog.ShowNames();
  dialog.SetHeaderData(dialog.m_szCncName);
  Delay(kPauseBeforeSetupMs);
  dialog.RunSendLoop();
}

}  // namespace

void SendProgramAndSetupData(CCommDlg& dialog) {
  dialog.m_szFileName = dialog.m_szHostName;
  dialog.m_szCncName = dialog.m_szHostName;
  const std::string path = PcProgramPath(dialog.m_szHostName);
  dialog.m_pFile = platform::DosFile::Open(path, "r");
  if (dialog.m_pFile == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  if (!TheConfig().TransfersPrograms()) {
    dialog.m_pFile.reset();
    return;
  }
  if (!ChooseProgramNumber(dialog, path)) {
    dialog.m_pFile.reset();
    return;
  }
  dialog.ShowCaption(kCaptionSendingPartProgram);
  dialog.RunSendLoop();
  if (dialog.m_link.m_nStatus == kStatusDone) SendSetupData(dialog);
}

}  // namespace tessaly
