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

// Waits for a byte (or as many as the link knows are coming), a message or a
// timer; while a block waits for the line, also for the line to take output
// again. While the rest of a block cannot have come, the line is left
// unwatched, which spares a wake-up for every piece of it.
void WaitForLineOrMessage(SerialLine& line, const CLink& link) {
  const ReadPlan& plan = link.NextRead();
  platform::SerialPort* port = line.Port();
  if (port == nullptr || plan.line_quiet) {
    ui::WaitForActivity({}, plan.look_by);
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

CCommDlg::PhaseTurn CCommDlg::BeginExchange(int& phase) {
  m_line.PurgeQueues();
  m_link.StartLink();
  phase = 1;
  return PhaseTurn::kProgressed;
}

CCommDlg::PhaseTurn CCommDlg::TurnWithout(LinkRequest request) {
  return request == LinkRequest::kBusy ? PhaseTurn::kWaited : PhaseTurn::kProgressed;
}

CCommDlg::LinkRequest CCommDlg::LinkDone(int& phase, int failed_phase) {
  switch (m_link.Status()) {
    case kStatusDone:
      return LinkRequest::kDone;
    case kStatusBusy:
      return LinkRequest::kBusy;
    case kStatusFailed:
      break;
    default:
      ReportError(Error::kBadCommStatus);
      break;
  }
  phase = failed_phase;
  return LinkRequest::kFailed;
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
  if (m_nSendPhase == 0) return BeginExchange(m_nSendPhase);
  if (m_nSendPhase == kSendFinalPhase) {
    CloseFile();
    m_nSendPhase = 0;
    if (m_link.Status() != kStatusDone && m_link.Status() != kStatusCancelled) {
      ReportError(Error::kDataNotSent);
    }
    return PhaseTurn::kFinished;
  }
  if (const LinkRequest request = LinkDone(m_nSendPhase, kSendFinalPhase);
      request != LinkRequest::kDone) {
    return TurnWithout(request);
  }
  switch (m_nSendPhase) {
    case 1:
      m_link.ClearBlockCount();
      ShowStatus(kStatusLinkActive);
      m_link.SubmitHeader(kTypeSend, static_cast<std::uint8_t>(m_nOperation), m_data.data(),
                          m_nDataLen);
      m_nSendPhase = 2;
      break;
    case 2:
      FillDataBlock();
      m_nSendPhase = 3;
      break;
    case 3:
      m_link.CountBlock();
      ShowBlockCount();
      CountFileBytes();
      if (m_pFile == nullptr || m_pFile->AtEnd()) {
        m_link.SubmitEnd();
        m_nSendPhase = 4;
      } else {
        m_nSendPhase = 2;
      }
      break;
    case 4:
      ShowStatus(kStatusCompleted);
      m_nSendPhase = kSendFinalPhase;
      break;
    default:
      m_nSendPhase = kSendFinalPhase;
      break;
  }
  return PhaseTurn::kProgressed;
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
  m_nReceivePhase = kReceiveFailedPhase;
}

int CCommDlg::RunReceiveLoop(Transfer& transfer) {
  Take(transfer);
  int result = kReceiveFailed;
  RunTurns([this, &result] { return ReceivePhaseStep(result); });
  return result;
}

CCommDlg::PhaseTurn CCommDlg::ReceivePhaseStep(int& result) {
  switch (m_nReceivePhase) {
    case 0:
      return BeginExchange(m_nReceivePhase);
    case 1:
    case 2:
    case 3: {
      if (const LinkRequest request = LinkDone(m_nReceivePhase, kReceiveFailedPhase);
          request != LinkRequest::kDone) {
        return TurnWithout(request);
      }
      if (m_nReceivePhase == 1) {
        m_link.ClearBlockCount();
        ShowStatus(kStatusLinkActive);
        m_link.SubmitHeader(kTypeRequest, static_cast<std::uint8_t>(m_nOperation), m_data.data(),
                            m_nDataLen);
      } else if (m_nReceivePhase == 2) {
        m_link.SubmitEnd();
      } else {
        ShowStatus(kStatusLinkActive);
        m_link.StartTimer(1, 10000);
      }
      ++m_nReceivePhase;
      return PhaseTurn::kProgressed;
    }
    case 4:
      if (m_link.Receiving()) {
        m_nReceivePhase = 5;
      } else if (m_link.TimerExpired(1)) {
        if (m_nOperation != kOpSetupData) ReportError(Error::kCncFailsToRespondForReceive);
        m_nReceivePhase = kReceiveFailedPhase;
      } else if (m_link.Status() == kStatusFailed) {
        m_nReceivePhase = kReceiveFailedPhase;
      } else {
        return PhaseTurn::kWaited;
      }
      return PhaseTurn::kProgressed;
    case 5:
      return ReceiveDataStep();
    case kReceiveClosingPhase:
    case kReceiveEmptyClosingPhase:
      // The controller's DEL, a byte time or more behind its EOT, returns the
      // link to idle for the next exchange, whether or not the answer had
      // data. A controller that never sends it is not waited for longer than
      // its time-out.
      if (m_link.LinkState() == kLinkAfterControllerEot && !m_link.TimerExpired(2)) {
        return PhaseTurn::kWaited;
      }
      if (m_nReceivePhase == kReceiveClosingPhase) return EndReceive(result, kReceived);
      m_nReceivePhase = kReceiveFailedPhase;
      return PhaseTurn::kProgressed;
    case kReceiveFailedPhase:
      CloseFile();
      return EndReceive(result, kReceiveFailed);
    case kReceiveCancelledPhase:
      CloseFile();
      return EndReceive(result, kReceiveCancelled);
    default:
      ReportError(Error::kBadReceiveLoopState);
      m_nReceivePhase = kReceiveFailedPhase;
      return PhaseTurn::kProgressed;
  }
}

CCommDlg::PhaseTurn CCommDlg::EndReceive(int& result, int outcome) {
  m_nReceivePhase = 0;
  result = outcome;
  return PhaseTurn::kFinished;
}

// Phase 5: the blocks as they come, then whether they made a whole answer.
CCommDlg::PhaseTurn CCommDlg::ReceiveDataStep() {
  if (m_link.Receiving()) {
    if (m_link.BlockReady()) {
      m_nDataLen = m_link.TakeBlock(m_data);
      m_link.CountBlock();
      ShowBlockCount();
      StoreBlock();
    } else if (m_link.Status() == kStatusFailed) {
      m_nReceivePhase = kReceiveFailedPhase;
    } else {
      return PhaseTurn::kWaited;
    }
    return PhaseTurn::kProgressed;
  }
  if (m_link.BlockCount() != 0 && m_link.Status() != kStatusFailed) {
    // The file's last bytes reach the disk on closing; a close that fails
    // leaves it cut short.
    if (!CloseFile()) {
      m_nReceivePhase = kReceiveFailedPhase;
      return PhaseTurn::kProgressed;
    }
    ShowStatus(kStatusCompleted);
    m_nReceivePhase = kReceiveClosingPhase;
    return PhaseTurn::kProgressed;
  }
  if (m_link.BlockCount() == 0 && m_nOperation != kOpSetupData) {
    ReportError(Error::kCncDataNotSent);
  }
  m_nReceivePhase = m_link.BlockCount() == 0 ? kReceiveEmptyClosingPhase : kReceiveFailedPhase;
  return PhaseTurn::kProgressed;
}

void CCommDlg::RunDeleteLoop(Transfer& transfer) {
  Take(transfer);
  m_szPrefix = transfer.cnc_name;
  RunTurns([this] { return DeletePhaseStep(); });
}

CCommDlg::PhaseTurn CCommDlg::DeletePhaseStep() {
  if (m_nDeletePhase == 0) return BeginExchange(m_nDeletePhase);
  if (m_nDeletePhase == kDeleteFinalPhase) {
    m_nDeletePhase = 0;
    if (m_link.Status() != kStatusDone && m_link.Status() != kStatusCancelled) {
      ReportError(Error::kDataNotDeleted);
    }
    return PhaseTurn::kFinished;
  }
  if (m_nDeletePhase < 0 || m_nDeletePhase > kDeleteFinalPhase) {
    ReportError(Error::kBadDeleteLoopState);
    m_nDeletePhase = kDeleteFinalPhase;
    return PhaseTurn::kProgressed;
  }
  if (const LinkRequest request = LinkDone(m_nDeletePhase, kDeleteFinalPhase);
      request != LinkRequest::kDone) {
    return TurnWithout(request);
  }
  switch (m_nDeletePhase) {
    case 1:
      ShowStatus(kStatusLinkActive);
      m_link.SubmitHeader(kTypeDelete, static_cast<std::uint8_t>(m_nOperation), m_data.data(), 0);
      break;
    case 2:
      m_link.SubmitData(reinterpret_cast<const std::uint8_t*>(m_szPrefix.data()),
                        static_cast<int>(m_szPrefix.size()));
      break;
    case 3:
      m_link.SubmitEnd();
      break;
    case 4:
      ShowStatus(kStatusCompleted);
      break;
  }
  ++m_nDeletePhase;
  return PhaseTurn::kProgressed;
}

}  // namespace tessaly
