// The three phase loops of the communication dialog. Each turn performs one
// step of the loop's phase, one step of the link, and dispatches at most one
// window message.
#include "config/error_table.h"
#include "platform/ui/message_loop.h"
#include "transfer/comm_dialog.h"

namespace tessaly {

namespace {

constexpr std::uint8_t kTypeSend = 'S';
constexpr std::uint8_t kTypeRequest = 'R';
constexpr std::uint8_t kTypeDelete = 'D';

// After a request, the controller's bid is waited for on the link's bid
// timer; a byte after its EOT on its timer for the next byte.
constexpr unsigned kAnswerTimer = CLink::kEnqTimer;
constexpr platform::Millis kAnswerWaitMs = 10000;
constexpr unsigned kByteTimer = CLink::kBlockTimer;

// Waits for a byte (or as many as the link knows are coming), a message or a
// timer; while a block waits for the line, also for the line to take output
// again. While nothing the line brings needs an answer, the line is left
// unwatched, which spares a wake-up for every piece of a block.
void WaitForLineOrMessage(SerialLine& line, const CLink& link) {
  const ReadPlan& plan = link.NextRead();
  platform::SerialPort* port = line.Port();
  if (port == nullptr || plan.quiet_until > platform::TheClock().NowUs()) {
    ui::WaitForActivity({}, port == nullptr ? platform::kForever : plan.quiet_until);
    return;
  }
  line.SerialSetReadThreshold(plan.threshold);
  platform::Waitable* sources[] = {port, &port->WriteReadiness()};
  ui::WaitForActivity(std::span(sources, link.WaitsToWrite() ? 2 : 1), plan.look_by);
}

}  // namespace

template <typename PhaseStep>
void CCommDlg::RunTurns(PhaseStep step) {
  try {
    for (bool leave = false; !leave;) {
      const PhaseTurn turn = step();
      leave = turn == PhaseTurn::kFinished;
      bool progressed = turn != PhaseTurn::kWaited;
      progressed |= m_link.LinkStep();
      progressed |= ui::PumpOneMessage();
      if (!progressed) WaitForLineOrMessage(m_line, m_link);
    }
  } catch (...) {
    // An exception (from the host's callback, or anything below) ends the
    // exchange as Cancel would, so that the controller does not wait for
    // the rest of it; the export records why.
    m_link.AbortNow();
    throw;
  }
  // A driver that follows every change sees the transfer's last figures
  // (its last block, its bytes) before the dialog moves on.
  ui::ShowPendingChange();
}

void CCommDlg::BeginExchange() {
  // A line that will not purge is bid on all the same.
  static_cast<void>(m_line.PurgeQueues());
  m_link.StartLink();
}

template <typename Phase>
std::optional<CCommDlg::PhaseTurn> CCommDlg::UnlessLinkDone(Phase& phase, Phase failed_phase) {
  switch (m_link.Status()) {
    case LinkStatus::kDone:
      return std::nullopt;
    case LinkStatus::kBusy:
      return PhaseTurn::kWaited;
    case LinkStatus::kFailed:
      break;
    case LinkStatus::kCancelled:
      // No phase waits for a cancelled request: Cancel has put the loop in
      // its final phase.
      ReportError(Error::kBadCommStatus);
      break;
  }
  phase = failed_phase;
  return PhaseTurn::kProgressed;
}

void CCommDlg::FillDataBlock() {
  std::size_t count = std::min(m_szPrefix.size(), static_cast<std::size_t>(kMaxBlockData));
  std::copy_n(m_szPrefix.begin(), count, m_data.begin());
  m_szPrefix.clear();
  while (count < static_cast<std::size_t>(kMaxBlockData) && m_pFile != nullptr) {
    const int byte = m_pFile->GetChar();
    if (byte == platform::kEof) break;
    m_data[count++] = static_cast<std::uint8_t>(byte);
  }
  // A file that fails to read never reaches its end: rather than send a
  // cut program as complete, the exchange is given up.
  if (m_pFile != nullptr && m_pFile->HasError()) {
    ReportError(Error::kCanNotReadFile);
    m_link.AbortTransfer();
    return;
  }
  m_link.SubmitData(m_data.data(), static_cast<int>(count));
}

void CCommDlg::RunSendLoop(Transfer& transfer) {
  Take(transfer);
  m_szPrefix = transfer.prefix;
  ShowNames(transfer);
  RunTurns([this] { return SendPhaseStep(); });
}

CCommDlg::PhaseTurn CCommDlg::SendPhaseStep() {
  if (m_nSendPhase != SendPhase::kBegin && m_nSendPhase != SendPhase::kFinal) {
    if (const auto turn = UnlessLinkDone(m_nSendPhase, SendPhase::kFinal)) return *turn;
  }
  switch (m_nSendPhase) {
    case SendPhase::kBegin:
      BeginExchange();
      m_nSendPhase = SendPhase::kHeader;
      break;
    case SendPhase::kHeader:
      m_link.ClearBlockCount();
      ShowStatus(StatusText::kLinkActive);
      m_link.SubmitHeader(kTypeSend, static_cast<std::uint8_t>(m_nOperation), m_data.data(),
                          m_nDataLen);
      m_nSendPhase = SendPhase::kData;
      break;
    case SendPhase::kData:
      FillDataBlock();
      m_nSendPhase = SendPhase::kBlockSent;
      break;
    case SendPhase::kBlockSent:
      m_link.CountBlock();
      ShowBlockCount();
      CountFileBytes();
      if (m_pFile == nullptr || m_pFile->AtEnd()) {
        m_link.SubmitEnd();
        m_nSendPhase = SendPhase::kEnded;
      } else {
        m_nSendPhase = SendPhase::kData;
      }
      break;
    case SendPhase::kEnded:
      ShowStatus(StatusText::kCompleted);
      m_nSendPhase = SendPhase::kFinal;
      break;
    case SendPhase::kFinal:
      CloseFile();
      m_nSendPhase = SendPhase::kBegin;
      ReportUnlessDone(Error::kDataNotSent);
      return PhaseTurn::kFinished;
  }
  return PhaseTurn::kProgressed;
}

void CCommDlg::ReportUnlessDone(Error error) const {
  if (m_link.Status() != LinkStatus::kDone && m_link.Status() != LinkStatus::kCancelled) {
    ReportError(error);
  }
}

void CCommDlg::StoreBlock() {
  if (m_pFile == nullptr) return;
  if (m_pFile->Write(m_data.data(), static_cast<std::size_t>(m_nDataLen))) {
    CountFileBytes();
    return;
  }
  // A file that cannot take the data would be left cut short yet look
  // received: the exchange fails instead.
  m_link.AbortTransfer();
  m_nReceivePhase = ReceivePhase::kFailed;
}

int CCommDlg::RunReceiveLoop(Transfer& transfer) {
  Take(transfer);
  int result = kReceiveFailed;
  RunTurns([this, &result] { return ReceivePhaseStep(result); });
  return result;
}

CCommDlg::PhaseTurn CCommDlg::ReceivePhaseStep(int& result) {
  switch (m_nReceivePhase) {
    case ReceivePhase::kBegin:
      BeginExchange();
      m_nReceivePhase = ReceivePhase::kRequest;
      return PhaseTurn::kProgressed;
    case ReceivePhase::kRequest:
    case ReceivePhase::kEndRequest:
    case ReceivePhase::kRequestEnded:
      if (const auto turn = UnlessLinkDone(m_nReceivePhase, ReceivePhase::kFailed)) return *turn;
      return RequestStep();
    case ReceivePhase::kAwaitAnswer:
      if (m_link.Receiving()) {
        m_nReceivePhase = ReceivePhase::kData;
      } else if (m_link.TimerExpired(kAnswerTimer)) {
        if (NeedOfExchange() == ExchangeNeed::kRequired) {
          ReportError(Error::kCncFailsToRespondForReceive);
        }
        m_nReceivePhase = ReceivePhase::kFailed;
      } else if (m_link.Status() == LinkStatus::kFailed) {
        m_nReceivePhase = ReceivePhase::kFailed;
      } else {
        return PhaseTurn::kWaited;
      }
      return PhaseTurn::kProgressed;
    case ReceivePhase::kData:
      return ReceiveDataStep();
    case ReceivePhase::kClosing:
    case ReceivePhase::kEmptyClosing:
      // The controller's DEL, a byte time or more behind its EOT, returns the
      // link to idle for the next exchange, whether or not the answer had
      // data. A controller that never sends it is not waited for longer than
      // its time-out.
      if (m_link.LinkState() == LinkState::kAfterControllerEot &&
          !m_link.TimerExpired(kByteTimer)) {
        return PhaseTurn::kWaited;
      }
      if (m_nReceivePhase == ReceivePhase::kClosing) return EndReceive(result, kReceived);
      m_nReceivePhase = ReceivePhase::kFailed;
      return PhaseTurn::kProgressed;
    case ReceivePhase::kFailed:
      CloseFile();
      return EndReceive(result, kReceiveFailed);
    case ReceivePhase::kCancelled:
      CloseFile();
      return EndReceive(result, kReceiveCancelled);
  }
  // Only a value outside the phases (never stored) comes here.
  ReportError(Error::kBadReceiveLoopState);
  m_nReceivePhase = ReceivePhase::kFailed;
  return PhaseTurn::kProgressed;
}

// The request's phases, once the link has done what the phase before asked.
CCommDlg::PhaseTurn CCommDlg::RequestStep() {
  if (m_nReceivePhase == ReceivePhase::kRequest) {
    m_link.ClearBlockCount();
    ShowStatus(StatusText::kLinkActive);
    m_link.SubmitHeader(kTypeRequest, static_cast<std::uint8_t>(m_nOperation), m_data.data(),
                        m_nDataLen);
    m_nReceivePhase = ReceivePhase::kEndRequest;
  } else if (m_nReceivePhase == ReceivePhase::kEndRequest) {
    m_link.SubmitEnd();
    m_nReceivePhase = ReceivePhase::kRequestEnded;
  } else {
    ShowStatus(StatusText::kLinkActive);
    m_link.StartTimer(kAnswerTimer, kAnswerWaitMs);
    m_nReceivePhase = ReceivePhase::kAwaitAnswer;
  }
  return PhaseTurn::kProgressed;
}

CCommDlg::PhaseTurn CCommDlg::EndReceive(int& result, int outcome) {
  m_nReceivePhase = ReceivePhase::kBegin;
  result = outcome;
  return PhaseTurn::kFinished;
}

// The blocks as they come, then whether they made a whole answer.
CCommDlg::PhaseTurn CCommDlg::ReceiveDataStep() {
  if (m_link.Receiving()) {
    if (m_link.BlockReady()) {
      m_nDataLen = m_link.TakeBlock(m_data);
      m_link.CountBlock();
      ShowBlockCount();
      StoreBlock();
    } else if (m_link.Status() == LinkStatus::kFailed) {
      m_nReceivePhase = ReceivePhase::kFailed;
    } else {
      return PhaseTurn::kWaited;
    }
    return PhaseTurn::kProgressed;
  }
  if (m_link.BlockCount() != 0 && m_link.Status() != LinkStatus::kFailed) {
    // The file's last bytes reach the disk on closing; a close that fails
    // leaves it cut short.
    if (!CloseFile()) {
      m_nReceivePhase = ReceivePhase::kFailed;
      return PhaseTurn::kProgressed;
    }
    ShowStatus(StatusText::kCompleted);
    m_nReceivePhase = ReceivePhase::kClosing;
    return PhaseTurn::kProgressed;
  }
  if (m_link.BlockCount() == 0 && NeedOfExchange() == ExchangeNeed::kRequired) {
    ReportError(Error::kCncDataNotSent);
  }
  m_nReceivePhase =
      m_link.BlockCount() == 0 ? ReceivePhase::kEmptyClosing : ReceivePhase::kFailed;
  return PhaseTurn::kProgressed;
}

void CCommDlg::RunDeleteLoop(Transfer& transfer) {
  Take(transfer);
  m_szPrefix = transfer.cnc_name;
  RunTurns([this] { return DeletePhaseStep(); });
}

CCommDlg::PhaseTurn CCommDlg::DeletePhaseStep() {
  if (m_nDeletePhase != DeletePhase::kBegin && m_nDeletePhase != DeletePhase::kFinal) {
    if (const auto turn = UnlessLinkDone(m_nDeletePhase, DeletePhase::kFinal)) return *turn;
  }
  switch (m_nDeletePhase) {
    case DeletePhase::kBegin:
      BeginExchange();
      m_nDeletePhase = DeletePhase::kHeader;
      return PhaseTurn::kProgressed;
    case DeletePhase::kHeader:
      ShowStatus(StatusText::kLinkActive);
      m_link.SubmitHeader(kTypeDelete, static_cast<std::uint8_t>(m_nOperation), m_data.data(), 0);
      m_nDeletePhase = DeletePhase::kName;
      return PhaseTurn::kProgressed;
    case DeletePhase::kName:
      m_link.SubmitData(reinterpret_cast<const std::uint8_t*>(m_szPrefix.data()),
                        static_cast<int>(m_szPrefix.size()));
      m_nDeletePhase = DeletePhase::kEnd;
      return PhaseTurn::kProgressed;
    case DeletePhase::kEnd:
      m_link.SubmitEnd();
      m_nDeletePhase = DeletePhase::kEnded;
      return PhaseTurn::kProgressed;
    case DeletePhase::kEnded:
      ShowStatus(StatusText::kCompleted);
      m_nDeletePhase = DeletePhase::kFinal;
      return PhaseTurn::kProgressed;
    case DeletePhase::kFinal:
      m_nDeletePhase = DeletePhase::kBegin;
      ReportUnlessDone(Error::kDataNotDeleted);
      return PhaseTurn::kFinished;
  }
  // Only a value outside the phases (never stored) comes here.
  ReportError(Error::kBadDeleteLoopState);
  m_nDeletePhase = DeletePhase::kFinal;
  return PhaseTurn::kProgressed;
}

}  // namespace tessaly
