// Sending a part program and then its setup data.
#include "transfer/send_program.h"

#include <cctype>

#include "config/error_table.h"
#include "link/link.h"
#include "programs/prog_num_dlg.h"
#include "programs/program_names.h"
#include "programs/program_paths.h"
#include "setup/setup_data.h"
#include "transfer/exchange_host.h"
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

NumberSearch FindProgramNumber(platform::FileSystem& files,
                               std::unique_ptr<platform::DosFile>& file, const std::string& path,
                               std::string& number) {
  std::string found;
  if (file != nullptr && SkipToProgramLetter(*file)) found = ReadProgramDigits(*file);
  const bool read_failed = file == nullptr || file->HasError();
  file = files.Open(path, "rb");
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
bool ChooseProgramNumber(ExchangeHost& host, Transfer& program, const std::string& path) {
  std::string number;
  const NumberSearch search = FindProgramNumber(host.Files(), program.file, path, number);
  if (search == NumberSearch::kReadFailed) {
    ReportError(Error::kCanNotReadFile);
    return false;
  }
  if (program.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return false;
  }
  if (search == NumberSearch::kFound) {
    program.cnc_name = number;
    host.ShowNames(program);
    program.header = number;
    return true;
  }
  std::string& name = program.file_name;
  if (ConfirmProgramName(name) != ui::IDOK) return false;
  program.prefix = name;
  program.cnc_name = name;
  host.ShowNames(program);
  program.header = name;
  return true;
}

void SendSetupData(ExchangeHost& host, const Transfer& program) {
  host.ShowCaption(kCaptionSendingSetupData);
  CSetupData setup(host.Files(), host.Config(), host.WorkDir());
  Transfer transfer{kOpSetupData, setup.ExportSetupDat(program.file_name), program.cnc_name,
                    program.file_name};
  if (transfer.file == nullptr) return;
  if (!transfer.cnc_name.empty()) transfer.cnc_name[0] = 'S';
  host.ShowNames(transfer);
  transfer.header = transfer.cnc_name;
  platform::Delay(host.Time(), kPauseBeforeSetupMs);
  host.RunSendLoop(transfer);
}

}  // namespace

void SendProgramAndSetupData(ExchangeHost& host) {
  const std::string path = PcProgramPath(host.Config(), host.HostName());
  Transfer program{kOpPartProgram, host.Files().Open(path, "r"), host.HostName(),
                   host.HostName()};
  if (program.file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  if (!host.Config().TransfersPrograms()) return;
  if (!ChooseProgramNumber(host, program, path)) return;
  host.ShowCaption(kCaptionSendingPartProgram);
  host.RunSendLoop(program);
  if (host.ExchangeStatus() == LinkStatus::kDone) SendSetupData(host, program);
}

}  // namespace tessaly
