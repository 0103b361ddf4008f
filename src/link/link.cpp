#include "link/link.h"

#include <algorithm>

namespace tessaly {

namespace {

// Time-outs in milliseconds.
constexpr platform::Millis kEnqWaitMs = 1000;
constexpr platform::Millis kBlockReplyMs = 10000;
constexpr platform::Millis kLongReplyExtensionMs = 65000;
constexpr platform::Millis kShortReplyExtensionMs = 1000;
constexpr platform::Millis kFirstBlockMs = 65000;
constexpr platform::Millis kNextByteMs = 10000;
constexpr platform::Millis kEotPauseMs = 1000;
constexpr int kMaxEnqExtensions = 10;
constexpr int kMaxReplyExtensions = 3;
constexpr int kMaxNakRepeats = 3;

enum class Written { kAll, kTimedOut, kFailed };

// Control bytes, each waiting for the line at most `timeout_ms`.
Written WriteBytes(SerialLine& line, std::initializer_list<std::uint8_t> bytes,
                   platform::Millis timeout_ms) {
  const platform::PortResult<std::size_t> written =
      line.SerialWriteBytes(std::span(bytes.begin(), bytes.size()), timeout_ms);
  if (!written) return Written::kFailed;
  return written.value() == bytes.size() ? Written::kAll : Written::kTimedOut;
}

}  // namespace

std::uint8_t CheckCharacter(std::span<const std::uint8_t> block) {
  std::uint8_t bcc = 0;
  for (std::size_t i = 1; i < block.size(); ++i) bcc ^= block[i];
  return bcc;
}

namespace {

// `start`, the data, ETX and the check character. (Built up in one buffer of
// its final size: GCC 12 at -O3 sees a false overflow in an insert behind a
// braced list.)
std::vector<std::uint8_t> Framed(std::span<const std::uint8_t> start,
                                 std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> block(start.size() + data.size() + 2);
  std::copy(start.begin(), start.end(), block.begin());
  std::copy(data.begin(), data.end(), block.begin() + static_cast<std::ptrdiff_t>(start.size()));
  block[block.size() - 2] = ascii::ETX;
  block.back() = CheckCharacter(std::span(block).first(block.size() - 1));
  return block;
}

}  // namespace

std::vector<std::uint8_t> HeaderBlock(std::uint8_t type, std::uint8_t operation,
                                      std::span<const std::uint8_t> data) {
  const std::uint8_t start[] = {ascii::SOH, type, 'N', operation, ascii::STX};
  return Framed(start, data);
}

std::vector<std::uint8_t> DataBlock(std::span<const std::uint8_t> data) {
  const std::uint8_t start[] = {ascii::STX};
  return Framed(start, data);
}

void CLink::StartLink() {
  if (m_nLinkState != State::kIdle) {
    m_nLinkState = State::kAbort;
    return;
  }
  ResetLink();
  m_nStatus = LinkStatus::kBusy;
  m_nLinkState = State::kBid;
}

void CLink::SubmitHeader(std::uint8_t type, std::uint8_t operation, const std::uint8_t* data,
                         int length) {
  if (m_nLinkState != State::kLinked || length < 0 || length > kMaxBlockData) {
    Fail(Error::kNotReadyForHeader);
    return;
  }
  m_chBlockType = type;
  m_chBlockOp = operation;
  m_sendData.assign(data, data + length);
  m_nStatus = LinkStatus::kBusy;
  m_nLinkState = State::kSendHeader;
}

void CLink::SubmitData(const std::uint8_t* data, int length) {
  if (m_nLinkState != State::kBlockAcked || length < 0 || length > kMaxBlockData) {
    Fail(Error::kNotReadyForSendData);
    return;
  }
  m_sendData.assign(data, data + length);
  m_nStatus = LinkStatus::kBusy;
  m_nLinkState = State::kSendData;
}

void CLink::SubmitEnd() {
  if (m_nLinkState != State::kBlockAcked) {
    Fail(Error::kNotReadyForEndLink);
    return;
  }
  m_nStatus = LinkStatus::kBusy;
  m_nLinkState = State::kEndTransmission;
}

int CLink::TakeBlock(std::span<std::uint8_t, kBlockBufferSize> out) {
  // The data lie between the block's first byte and its closing ETX or ETB.
  const int length = std::max(m_nBlockLen - 2, 0);
  std::copy_n(m_block.begin() + 1, length, out.begin());
  m_nBlockLen = 0;
  m_bBlockReady = false;
  return length;
}

void CLink::ResetLink() {
  m_nEnqRetries = 0;
  m_nNoReplyRetries = 0;
  m_nNakRetries = 0;
  m_bReceiving = false;
  m_bBlockReady = false;
  m_nBlockLen = 0;
  m_nAckChar = '0';
  m_nReplyState = 0;
  m_nBlockCount = 0;
  read_ahead_.Forget();
  host_.ShowBlockCount("   ");
}

void CLink::StartTimer(unsigned id, platform::Millis period_ms) {
  if (!m_bTimerExpired[id] && m_nTimerId[id] != 0) host_.StopLinkTimer(id);
  m_bTimerExpired[id] = false;
  host_.StartLinkTimer(id, time_.Scaled(period_ms));
  m_nTimerId[id] = id;
}

void CLink::OnTimerExpired(unsigned id) {
  host_.StopLinkTimer(id);
  m_bTimerExpired[id] = true;
  m_nTimerId[id] = 0;
}

void CLink::CancelByUser() {
  m_nLinkState = State::kAbort;
  m_nStatus = LinkStatus::kCancelled;
}

void CLink::AbortTransfer() {
  m_nLinkState = State::kAbort;
  m_nStatus = LinkStatus::kFailed;
}

void CLink::AbortNow() {
  m_nLinkState = State::kAbort;
  StepAbort();
}

void CLink::Fail(Error error) {
  m_nLinkState = State::kAbort;
  host_.ReportLinkError(error);
}

void CLink::GiveUp(Error error) {
  m_nLinkState = State::kAbort;
  if (host_.NeedOfExchange() == ExchangeNeed::kRequired) host_.ReportLinkError(error);
}

Reply CLink::ReadReply() {
  const ReceivedByte received = line_.SerialReadByte();
  if (!received) return Reply::kIncomplete;
  const int byte = *received;
  if (m_nReplyState == 0) {
    m_nFirstReplyByte = byte;
    m_nReplyState = 1;
    return Reply::kIncomplete;
  }
  m_nReplyState = 0;
  if (m_nFirstReplyByte == ascii::NAK) {
    return byte == ascii::DEL ? Reply::kNotAcknowledged : Reply::kOther;
  }
  if (m_nFirstReplyByte != ascii::DLE) return Reply::kOther;
  if (byte == ascii::EOT) return Reply::kRefused;
  if (byte == '<') return Reply::kInterrupt;
  if (byte == '0' || byte == '1') return byte == m_nAckChar ? Reply::kAcknowledged : Reply::kOther;
  return Reply::kOther;
}

bool CLink::AppendByte(std::uint8_t byte) {
  if (m_nBlockLen >= static_cast<int>(kBlockBufferSize)) return false;
  m_block[static_cast<std::size_t>(m_nBlockLen++)] = byte;
  return true;
}

bool CLink::TimedOutWriting(std::initializer_list<std::uint8_t> bytes,
                            platform::Millis timeout_ms) {
  if (WriteBytes(line_, bytes, time_.Scaled(timeout_ms)) != Written::kTimedOut) return false;
  Fail(Error::kTransmitQueueFull);
  return true;
}

void CLink::WriteBlock() {
  const platform::PortResult<std::size_t> written =
      line_.fXmitBuffer(m_block.data(), static_cast<std::size_t>(m_nBlockLen));
  // A block that failed to go out is not written again: the wait for its
  // reply tells how the exchange ends.
  m_nBlockSent = written ? static_cast<int>(written.value()) : m_nBlockLen;
}

bool CLink::StepWriteRest() {
  const auto sent = static_cast<std::size_t>(m_nBlockSent);
  const auto length = static_cast<std::size_t>(m_nBlockLen);
  const platform::PortResult<std::size_t> written =
      line_.SerialWriteMore(m_block.data() + sent, length - sent);
  if (!written) {
    m_nBlockSent = m_nBlockLen;
    return true;
  }
  if (written.value() > 0) {
    m_nBlockSent += static_cast<int>(written.value());
    return true;
  }
  // The block's reply time-out bounds the wait for the line as well.
  if (!TimerExpired(kBlockTimer)) return false;
  Fail(Error::kTransmitQueueFull);
  return true;
}

void CLink::GiveUpWaiting() {
  for (unsigned id : {kEnqTimer, kBlockTimer}) {
    if (!m_bTimerExpired[id]) OnTimerExpired(id);
  }
  m_nEnqRetries = kMaxEnqExtensions + 1;
  m_nNoReplyRetries = kMaxReplyExtensions + 1;
}

bool CLink::LinkStep() {
  // Nothing can come from a line that hung up: every wait ends now, as it
  // would for a controller that stopped answering.
  if (line_.SerialLineHungUp()) GiveUpWaiting();
  const bool stepped = Step();
  PlanNextRead();
  return stepped;
}

// The wait for the next block, and for the rest of one, need not wake for
// every piece of it the line delivers.
void CLink::PlanNextRead() {
  if (m_nLinkState != State::kReceiveBlock) {
    read_plan_ = {};
    return;
  }
  const platform::SerialPort* port = line_.Port();
  const LineWakes wakes = port != nullptr && port->ThresholdSparesWakeUps()
                              ? LineWakes::kAtTheThreshold
                              : LineWakes::kForEveryPiece;
  read_plan_ = read_ahead_.For(m_nBlockLen, platform::TheClock().NowUs(), wakes);
}

bool CLink::Step() {
  switch (m_nLinkState) {
    case State::kIdle: return StepIdle();
    case State::kBid: return StepBid();
    case State::kWaitAck0: return StepWaitAck0();
    case State::kLinked: return false;
    case State::kSendHeader:
      return StepSendBlock(HeaderBlock(m_chBlockType, m_chBlockOp, m_sendData));
    case State::kWaitBlockReply: return StepWaitBlockReply();
    case State::kBlockAcked: return false;
    case State::kSendData: return StepSendBlock(DataBlock(m_sendData));
    case State::kAbort: return StepAbort();
    case State::kControllerBids: return StepControllerBids();
    case State::kReceiveBlock: return StepReceiveBlock();
    case State::kCheckBlock: return StepCheckBlock();
    case State::kBlockDelivered: return StepBlockDelivered();
    case State::kEndTransmission: return StepEndTransmission();
    case State::kAfterControllerEot: return StepAfterControllerEot();
  }
  // Only a value outside the states (never stored) comes here.
  host_.ReportLinkError(Error::kLinkStateUndefined);
  return false;
}

bool CLink::StepIdle() {
  const ReceivedByte byte = line_.SerialReadByte();
  if (!byte) return false;
  if (*byte == ascii::ENQ) {
    StartTimer(kBlockTimer, kBlockReplyMs);
    m_nLinkState = State::kControllerBids;
  }
  return true;
}

bool CLink::StepBid() {
  if (TimedOutWriting({ascii::ENQ}, kEnqWaitMs)) return true;
  StartTimer(kEnqTimer, kEnqWaitMs);
  m_nLinkState = State::kWaitAck0;
  return true;
}

bool CLink::StepWaitAck0() {
  const int reply_state = m_nReplyState;
  const Reply reply = ReadReply();
  if (reply == Reply::kAcknowledged) {
    m_nStatus = LinkStatus::kDone;
    ToggleAckChar();
    m_nLinkState = State::kLinked;
    return true;
  }
  host_.ShowNoResponse();
  if (TimerExpired(kEnqTimer)) {
    if (m_nEnqRetries <= kMaxEnqExtensions) {
      ++m_nEnqRetries;
      StartTimer(kEnqTimer, kEnqWaitMs);
    } else {
      GiveUp(Error::kCncFailsToRespondForEnq);
    }
    return true;
  }
  return reply != Reply::kIncomplete || m_nReplyState != reply_state;
}

bool CLink::StepSendBlock(const std::vector<std::uint8_t>& block) {
  // The block is built into the block buffer, so that a NAK repeats it.
  m_nBlockLen = 0;
  for (std::uint8_t byte : block) AppendByte(byte);
  WriteBlock();
  StartTimer(kBlockTimer, kBlockReplyMs);
  m_nLinkState = State::kWaitBlockReply;
  return true;
}

bool CLink::StepWaitBlockReply() {
  if (WaitsToWrite()) return StepWriteRest();
  const int reply_state = m_nReplyState;
  switch (ReadReply()) {
    case Reply::kAcknowledged:
      host_.ShowReply(Reply::kAcknowledged);
      m_nNoReplyRetries = 0;
      m_nNakRetries = 0;
      m_nBlockLen = 0;
      ToggleAckChar();
      m_nStatus = LinkStatus::kDone;
      m_nLinkState = State::kBlockAcked;
      return true;
    case Reply::kIncomplete:
      host_.ShowReply(Reply::kIncomplete);
      if (!TimerExpired(kBlockTimer)) return m_nReplyState != reply_state;
      if (m_nNoReplyRetries <= kMaxReplyExtensions) {
        ++m_nNoReplyRetries;
        const bool short_waits = host_.NeedOfExchange() == ExchangeNeed::kOptional;
        StartTimer(kBlockTimer, short_waits ? kShortReplyExtensionMs : kLongReplyExtensionMs);
      } else {
        GiveUp(Error::kCncFailsToRespondToBlock);
      }
      return true;
    case Reply::kRefused:
      ResetLink();
      host_.ReportLinkError(Error::kCncEotResponse);
      m_nStatus = LinkStatus::kFailed;
      m_nLinkState = State::kIdle;
      return true;
    case Reply::kNotAcknowledged:
      host_.ShowReply(Reply::kNotAcknowledged);
      if (m_nNakRetries <= kMaxNakRepeats) {
        WriteBlock();
        StartTimer(kBlockTimer, kBlockReplyMs);
        ++m_nNakRetries;
      } else {
        Fail(Error::kCncNakResponse);
      }
      return true;
    case Reply::kInterrupt:
    case Reply::kOther:
      Fail(Error::kUndefinedCncResponse);
      return true;
  }
  return true;
}

bool CLink::StepAbort() {
  // Nothing answers the abort; a line that does not take it is not waited
  // for long.
  WriteBytes(line_, {ascii::DLE, ascii::EOT}, time_.Scaled(kEotPauseMs));
  m_nStatus = LinkStatus::kFailed;
  m_nLinkState = State::kIdle;
  ResetLink();
  return true;
}

bool CLink::StepControllerBids() {
  const ReceivedByte byte = line_.SerialReadByte();
  if (!byte) {
    if (!TimerExpired(kBlockTimer)) return false;
    Fail(Error::kCncDelNotSent);
    return true;
  }
  if (*byte != ascii::DEL) {
    Fail(Error::kUnknownCharacterOnLine);
    return true;
  }
  // The first acknowledgement carries the digit '0' as written.
  if (TimedOutWriting({ascii::DLE, '0'}, kBlockReplyMs)) return true;
  ToggleAckChar();
  m_bReceiving = true;
  StartTimer(kBlockTimer, kFirstBlockMs);
  m_nLinkState = State::kReceiveBlock;
  return true;
}

bool CLink::StepReceiveBlock() {
  bool read_any = false;
  // The bytes one step reads arrived together: the wait for the next byte
  // starts once after them rather than anew for each.
  bool collected_any = false;
  for (ReceivedByte received = line_.SerialReadByte(); received;
       received = line_.SerialReadByte()) {
    const std::uint8_t byte = *received;
    read_any = true;
    if (byte == ascii::EOT && m_nBlockLen > 0) {
      // Inside a block EOT breaks it off, which no more completes the
      // reception than silence does; the abort ends the receiving.
      m_nLinkState = State::kAbort;
      break;
    }
    if (byte == ascii::EOT) {
      m_bReceiving = false;
      m_nLinkState = State::kAfterControllerEot;
      // The DEL that closes the line is a byte like any other: it gets the
      // wait for the next byte from the EOT on, however long the EOT took.
      StartTimer(kBlockTimer, kNextByteMs);
      break;
    }
    collected_any = true;
    if (!AppendByte(byte)) {
      // Nothing of a block that overran the buffer is delivered.
      Fail(Error::kLinkBufferOverflow);
      break;
    }
    if (byte == ascii::ETX || byte == ascii::ETB) {
      read_ahead_.BlockEnded(m_nBlockLen + 1, platform::TheClock().NowUs());
      m_nLinkState = State::kCheckBlock;
      break;
    }
  }
  if (collected_any) StartTimer(kBlockTimer, kNextByteMs);
  if (collected_any && m_nLinkState == State::kReceiveBlock) {
    read_ahead_.Collected(m_nBlockLen, platform::TheClock().NowUs());
  }
  if (TimerExpired(kBlockTimer)) {
    m_nLinkState = State::kAbort;
    return true;
  }
  return read_any;
}

bool CLink::StepCheckBlock() {
  const ReceivedByte byte = line_.SerialReadByte();
  if (!byte) {
    if (!TimerExpired(kBlockTimer)) return false;
    m_nLinkState = State::kAbort;
    return true;
  }
  const auto collected = std::span<const std::uint8_t>(m_block).first(static_cast<std::size_t>(m_nBlockLen));
  if (*byte != CheckCharacter(collected)) {
    Fail(Error::kCheckSumError);
    return true;
  }
  if (TimedOutWriting({ascii::DLE, static_cast<std::uint8_t>(m_nAckChar)}, kBlockReplyMs)) {
    return true;
  }
  read_ahead_.Acknowledged(platform::TheClock().NowUs());
  ToggleAckChar();
  m_bBlockReady = true;
  m_nLinkState = State::kBlockDelivered;
  return true;
}

bool CLink::StepBlockDelivered() {
  if (m_bBlockReady) return false;
  StartTimer(kBlockTimer, kNextByteMs);
  m_nLinkState = State::kReceiveBlock;
  return true;
}

bool CLink::StepEndTransmission() {
  // Whatever will not purge goes out before the EOT all the same.
  static_cast<void>(line_.PurgeQueue(0));
  platform::Delay(time_, kEotPauseMs);
  // Nothing answers EOT, so an EOT that did not go out is noticed only here:
  // the controller never learns that the transmission is complete.
  const platform::PortResult<std::size_t> written =
      line_.SerialWriteByte(ascii::EOT, time_.Scaled(kEotPauseMs));
  const bool sent = written && written.value() == 1;
  platform::Delay(time_, kEotPauseMs);
  m_nLinkState = State::kIdle;
  m_nStatus = sent ? LinkStatus::kDone : LinkStatus::kFailed;
  ResetLink();
  return true;
}

bool CLink::StepAfterControllerEot() {
  const ReceivedByte byte = line_.SerialReadByte();
  if (!byte) return false;
  if (*byte == ascii::DEL) {
    ResetLink();
    m_nLinkState = State::kIdle;
  } else {
    Fail(Error::kCncDelNotSent);
  }
  return true;
}

}  // namespace tessaly
