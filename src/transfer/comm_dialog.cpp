/*
 * Runs one operation with the controller from inside a dialog. OnInitDialog opens what the route
 * needs and sets a start timer, whose handler runs the route to its end and then closes the
 * dialog. The route and the link both work back through this object, which shows their progress
 * and holds the file and header data of the current transfer. Messages are handled while the
 * operation is still on the stack, so Cancel reaches a running loop by changing its phase.
 */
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

// These share one id space with the link's timers, whose ids must differ from them; OnCancel stops
// ids 1 to 4.
constexpr unsigned kSendTimer = 3;
constexpr unsigned kReceiveTimer = 4;
constexpr platform::Millis kStartPeriodMs = 10;

// A text the dialog shows, with the code a driver reads for it.
struct Shown {
  std::string_view text;
  int code;
};

// By caption index.
constexpr std::array<Shown, 13> kCaptions = {{
    {"                                    ", DNC_STEP_NONE},
    {"RECEIVING PART PROGRAM", DNC_STEP_RECEIVING_PROGRAM},
    {"RECEIVING SETUP DATA", DNC_STEP_RECEIVING_SETUP},
    {"RECEIVING JOB SCHEDULE DATA", DNC_STEP_RECEIVING_SCHEDULE},
    {"RECEIVING MAIL", DNC_STEP_RECEIVING_MAIL},
    {"RECEIVING CNC PART PROGRAM DIRECTORY", DNC_STEP_RECEIVING_DIRECTORY},
    {"SENDING PART PROGRAM", DNC_STEP_SENDING_PROGRAM},
    {"SENDING SETUP DATA", DNC_STEP_SENDING_SETUP},
    {"SENDING JOB SCHEDULE DATA", DNC_STEP_SENDING_SCHEDULE},
    {"SENDING MAIL", DNC_STEP_SENDING_MAIL},
    {"SENDING HOST PART PROGRAM DIRECTORY", DNC_STEP_SENDING_DIRECTORY},
    {"DELETING PART PROGRAM", DNC_STEP_DELETING_PROGRAM},
    {"DELETING SETUP DATA", DNC_STEP_DELETING_SETUP},
}};

// By StatusText.
constexpr std::array<Shown, 4> kStatusTexts = {{
    {kNoResponse, DNC_LINK_NO_RESPONSE},
    {"LINK ACTIVE", DNC_LINK_ACTIVE},
    {" COMPLETED ", DNC_LINK_COMPLETED},
    {"INCOMPLETED", DNC_LINK_INCOMPLETE},
}};

// Any reply other than the two named, not just a NAK, shows as not acknowledged.
Shown ReplyShown(Reply reply) {
  switch (reply) {
    case Reply::kAcknowledged: return {kAckResp, DNC_REPLY_ACKNOWLEDGED};
    case Reply::kIncomplete: return {kNoResp, DNC_REPLY_NONE_YET};
    default: return {kNakResp, DNC_REPLY_NOT_ACKNOWLEDGED};
  }
}

bool LabelsLines(int comm_type) { return comm_type >= 2 && comm_type <= 6; }

}  // namespace

// m_link is declared before m_line and m_time and so is built first; it takes the parameters
// because those references are not bound yet.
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
  // The restart happens even for an index outside the table, which leaves the old caption
  // standing.
  m_bytes.Restart();
  if (index >= 0 && index < static_cast<int>(kCaptions.size())) {
    const Shown& caption = kCaptions[static_cast<std::size_t>(index)];
    SetDlgItemText(kCaptionControl, caption.text, caption.code);
  }
}

void CCommDlg::ShowStatus(StatusText text) {
  // The enum value is the index, unchecked: StatusText and kStatusTexts must keep the same order
  // and length.
  const Shown& status = kStatusTexts[static_cast<std::size_t>(text)];
  SetDlgItemText(kLinkStatusControl, status.text, status.code);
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
  // Reach gets the position in the file, not the bytes since the last call; zero or a negative
  // position is not passed on.
  const long position = m_pFile->Tell();
  if (position > 0) m_bytes.Reach(position);
}

void CCommDlg::SetHeaderData(std::string_view text) {
  // Text beyond kMaxBlockData is cut off. Older bytes past the new length stay in m_data, so
  // m_nDataLen alone says what belongs to the header.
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
  // A route without an open step goes straight on; one whose open step fails ends the dialog
  // before a start timer is set.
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
  // Stopped before the work starts: messages are served while a dispatcher runs, and a start timer
  // still ticking would begin the operation a second time inside the first.
  KillTimer(id);
  switch (id) {
    case CLink::kEnqTimer:
    case CLink::kBlockTimer:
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
  // Which loop is running is not checked here, so all three phases are set and the one in use
  // finds its own changed.
  m_nReceivePhase = ReceivePhase::kCancelled;
  m_nSendPhase = SendPhase::kFinal;
  m_nDeletePhase = DeletePhase::kFinal;
  m_link.CancelByUser();
  m_nRepeat = 0;
  EndDialog(ui::IDCANCEL);
}

void CCommDlg::SendDispatcher() {
  // An operation without a sending route ends quietly here, while ReceiveDispatcher reports an
  // error for a missing one.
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

void CCommDlg::ShowNoResponse() { ShowStatus(StatusText::kNoResponse); }

void CCommDlg::ShowReply(Reply reply) {
  const Shown shown = ReplyShown(reply);
  SetDlgItemText(kReplyControl, shown.text, shown.code);
}

void CCommDlg::ShowBlockCount(std::string_view text) { SetDlgItemText(kBlockCountControl, text); }

void CCommDlg::StartLinkTimer(unsigned id, platform::Millis period_ms) { SetTimer(id, period_ms); }

void CCommDlg::StopLinkTimer(unsigned id) { KillTimer(id); }

// Setup data may be missing on either side: a controller that takes or
// sends none is no failure.
ExchangeNeed CCommDlg::NeedOfExchange() const {
  // Take changes m_nOperation, so the answer follows the transfer in hand, which need not be the
  // operation the dialog was opened for.
  return m_nOperation == kOpSetupData ? ExchangeNeed::kOptional : ExchangeNeed::kRequired;
}

}  // namespace tessaly
