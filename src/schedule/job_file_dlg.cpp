#include "schedule/job_file_dlg.h"

#include <algorithm>
#include <cstdio>

#include "config/dnc_config.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"

namespace tessaly {

namespace {

constexpr int kHighestFileNumber = 9999;
constexpr int kNumberLimit = 4;
constexpr long kMostDigitsKept = 99999999;
constexpr std::string_view kRangeMessage = "Please enter an integer between 0 and 9999";
constexpr std::string_view kComplaint = "Invalid Job Schedule File Number: ";

// The picked name without its directory.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The digits from the second character on, up to the first other one (0
// when there are none): J0042.SKD gives 42.
int NumberInName(const std::string& name) {
  long number = 0;
  for (std::size_t i = 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    number = std::min(number * 10 + (name[i] - '0'), kMostDigitsKept);
  }
  return static_cast<int>(number);
}

std::string JobFileName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "J%04d", number);
  return name;
}

}  // namespace

CJobFileDlg::CJobFileDlg(const CDncConfig& config)
    : ui::Dialog(resources::Template(DNC_TEMPLATE_JOB_FILE)), m_config(config) {
  OnNotify(DNC_ID_JOB_FILE_NUMBER, ui::Notify::kChanged, [this] {
    bool translated = false;
    const long value = GetDlgItemInt(DNC_ID_JOB_FILE_NUMBER, &translated, true);
    m_nFileNumber = translated ? static_cast<int>(value) : -1;
  });
  OnNotify(DNC_ID_JOB_FILE_BROWSE, ui::Notify::kClicked, [this] { OnBrowse(); });
}

bool CJobFileDlg::OnInitDialog() {
  CenterWindow();
  SetDlgItemInt(DNC_ID_JOB_FILE_NUMBER, m_nFileNumber, true);
  LimitText(DNC_ID_JOB_FILE_NUMBER, kNumberLimit);
  if (!m_szFileName.empty()) {
    SetDlgItemText(DNC_ID_JOB_FILE_COMPLAINT, std::string(kComplaint) + m_szFileName);
  }
  return true;
}

void CJobFileDlg::OnOK() {
  if (m_nFileNumber < 0 || m_nFileNumber > kHighestFileNumber) {
    ui::MessageBox(kRangeMessage, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    GotoDlgCtrl(DNC_ID_JOB_FILE_NUMBER);
    SetSel(DNC_ID_JOB_FILE_NUMBER, 0, -1);
    return;
  }
  m_szFileName = JobFileName(m_nFileNumber);
  EndDialog(ui::IDOK);
}

// The file request starts in the job schedule directory; the process's
// current directory is never changed, so the host's stays its own.
void CJobFileDlg::OnBrowse() {
  std::string chosen;
  if (!ui::RequestFileOpen(m_config.GetJobDir(), "*.skd", chosen)) return;
  m_nFileNumber = NumberInName(BaseName(chosen));
  SetDlgItemInt(DNC_ID_JOB_FILE_NUMBER, m_nFileNumber, true);
}

}  // namespace tessaly
