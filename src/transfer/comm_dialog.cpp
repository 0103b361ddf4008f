#include "transfer/comm_dialog.h"

#include <array>
#include <utility>

#include "config/error_table.h"
#include "resources/templates.h"
#include "tessalydnc_ids.h"
#include "transfer/routes.h"

namespace tessaly {

namespace {

constexpr int kCommDialogTemplate = DNC_TEMPLATE_COMM;
constexpr int kCaptionControl = DNC_ID_COMM_CAPTION;
constexpr int kFileNameControl = DNC_ID_COMM_FILE_NAME;
constexpr int kCncNameControl = DNC_ID_COMM_CNC_NAME;
constexpr int kCounterLabelControl = DNC_ID_COMM_COUNTER_LABEL;
constexpr int kLinkStatusControl = DNC_ID_COMM_LINK_STATUS;
constexpr int kReplyControl = DNC_ID_COMM_REPLY;
constexpr int kBlockCountControl = DNC_ID_COMM_COUNTER;

constexpr unsigned kSendTimer = 3;
constexpr unsigned kReceiveTimer = 4;
constexpr platform::Millis kStartPeriodMs = 10;

constexpr std::array<std::string_view, 13> kCaptions = {
    "                                    ",
    "RECEIVING PART PROGRAM",
    "RECEIVING SETUP DATA",
    "RECEIVING JOB SCHEDULE DATA",
    "RECEIVING MAIL",
    "RECEIVING CNC PART PROGRAM DIRECTORY",
    "SENDING PART PROGRAM",
    "SENDING SETUP DATA",
    "SENDING JOB SCHEDULE DATA",
    "SENDING MAIL",
    "SENDING HOST PART PROGRAM DIRECTORY",
    "DELETING PART PROGRAM",
    "DELETING SETUP DATA",
};

constexpr std::array<std::string_view, 4> kStatusTexts = {kNoResponse, "LINK ACTIVE", " COMPLETED ",
                                                          "INCOMPLETED"};

bool LabelsLines(int comm_type) { return comm_type >= 2 && comm_type <= 6; }

}  // namespace

CCommDlg::CCommDlg(SerialLine& line, platform::FileSystem& files, const platform::TimeScale& time,
                   TransferBytes& bytes, const CDncConfig& config, std::string work_dir,
                   int operation, int direction, std::string host_name)
    : ui::Dialog(resources::Template(kCommDialogTemplate)),
      m_nOperation(operation),
      m_nDirection(direction),
      m_szHostName(std::move(host_name)),
      m_link(*this, line, time),
      m_line(line),
      m_files(files),
      m_time(time),
      m_bytes(bytes),
      m_config(config),
      m_szWorkDir(std::move(work_dir)) {
  m_bytes.Restart();
}

CCommDlg::~CCommDlg() = default;

// A new caption is a new step: its count starts afresh.
void CCommDlg::ShowCaption(int index) {
  m_bytes.Restart();
  if (index >= 0 && index < static_cast<int>(kCaptions.size())) {
    SetDlgItemText(kCaptionControl, kCaptions[static_cast<std::size_t>(index)]);
  }
}

void CCommDlg::ShowStatus(StatusText text) {
  SetDlgItemText(kLinkStatusControl, kStatusTexts[static_cast<std::size_t>(text)]);
}

void CCommDlg::ShowNames(const Transfer& transfer) {
  m_szCncName = transfer.cnc_name;
  m_szFileName = transfer.file_name;
  SetDlgItemText(kCncNameControl, m_szCncName);
  SetDlgItemText(kFileNameControl, m_szFileName);
}

void CCommDlg::ShowBlockCount() {
  SetDlgItemInt(kBlockCountControl, static_cast<long>(m_link.BlockCount()), false);
}

void CCommDlg::CountFileBytes() {
  if (m_pFile == nullptr) return;
  const long position = m_pFile->Tell();
  if (position > 0) m_bytes.Reach(position);
}

void CCommDlg::SetHeaderData(std::string_view text) {
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(kMaxBlockData));
  std::copy_n(text.begin(), length, m_data.begin());
  m_nDataLen = static_cast<int>(length);
}

void CCommDlg::Take(Transfer& transfer) {
  m_nOperation = transfer.operation;
  m_pFile = std::move(transfer.file);
  m_bytes.Restart();
  SetHeaderData(transfer.header);
}

bool CCommDlg::OnInitDialog() {
  const Route* route = FindRoute(m_nOperation, m_nDirection);
  if (route != nullptr && route->open != nullptr && !route->open(m_config, m_opened)) {
    EndDialog(ui::IDCANCEL);
    return true;
  }
  if (LabelsLines(m_config.GetCommType())) SetDlgItemText(kCounterLabelControl, "Line:");
  CenterWindow();
  ShowWindow();
  if (m_nDirection == kToController) SetTimer(kSendTimer, m_time.Scaled(kStartPeriodMs));
  if (m_nDirection == kFromController) SetTimer(kReceiveTimer, m_time.Scaled(kStartPeriodMs));
  return true;
}

void CCommDlg::OnTimer(unsigned id) {
  KillTimer(id);
  switch (id) {
    case 1:
    case 2:
      m_link.OnTimerExpired(id);
      break;
    case kSendTimer:
      SendDispatcher();
      EndDialog(ui::IDCANCEL);
      break;
    case kReceiveTimer:
      ReceiveDispatcher();
      EndDialog(ui::IDCANCEL);
      break;
    default:
      break;
  }
}

void CCommDlg::OnCancel() {
  for (unsigned id = 1; id <= 4; ++id) KillTimer(id);
  m_nReceivePhase = ReceivePhase::kCancelled;
  m_nSendPhase = SendPhase::kFinal;
  m_nDeletePhase = DeletePhase::kFinal;
  m_link.CancelByUser();
  m_nRepeat = 0;
  EndDialog(ui::IDCANCEL);
}

void CCommDlg::SendDispatcher() {
  if (const Route* route = FindRoute(m_nOperation, kToController)) route->run(*this);
}

void CCommDlg::ReceiveDispatcher() {
  const Route* route = FindRoute(m_nOperation, kFromController);
  if (route == nullptr) {
    ReportError(Error::kInvalidDirectory);
    return;
  }
  route->run(*this);
}

void CCommDlg::ShowLinkStatus(std::string_view text) { SetDlgItemText(kLinkStatusControl, text); }

void CCommDlg::ShowReply(std::string_view text) { SetDlgItemText(kReplyControl, text); }

void CCommDlg::ShowBlockCount(std::string_view text) { SetDlgItemText(kBlockCountControl, text); }

void CCommDlg::StartLinkTimer(unsigned id, platform::Millis period_ms) { SetTimer(id, period_ms); }

void CCommDlg::StopLinkTimer(unsigned id) { KillTimer(id); }

// Setup data may be missing on either side: a controller that takes or
// sends none is no failure.
ExchangeNeed CCommDlg::NeedOfExchange() const {
  return m_nOperation == kOpSetupData ? ExchangeNeed::kOptional : ExchangeNeed::kRequired;
}

}  // namespace tessaly
