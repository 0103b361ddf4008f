// The block protocol spoken with the controller, as a state machine: each
// LinkStep looks at the line once (or reads the bytes that are there) and
// moves on. It waits only for the pauses around its EOT and for a line that
// is slow to take a control byte, each bounded by its time-out. The transfer
// loops drive it between their own steps and talk to it through the submit
// operations and the state they read below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "config/error_table.h"
#include "link/read_ahead.h"
#include "link/serial.h"
#include "platform/clock.h"

namespace tessaly {

namespace ascii {
inline constexpr std::uint8_t SOH = 0x01;
inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t DLE = 0x10;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t ETB = 0x17;
inline constexpr std::uint8_t DEL = 0x7F;
}  // namespace ascii

inline constexpr std::size_t kBlockBufferSize = 1024;
inline constexpr int kMaxBlockData = 512;

// The states of the machine, by their numbers.
enum class LinkState {
  kIdle = 0,
  kBid = 1,
  kWaitAck0 = 2,
  kLinked = 3,
  kSendHeader = 4,
  kWaitBlockReply = 5,
  kBlockAcked = 6,
  kSendData = 7,
  kAbort = 8,
  kControllerBids = 9,
  kReceiveBlock = 10,
  kCheckBlock = 11,
  kBlockDelivered = 12,
  kEndTransmission = 13,
  kAfterControllerEot = 14,
};

// How the last request stands, as the loops read it in Status().
enum class LinkStatus { kDone = 0, kFailed = 1, kBusy = 2, kCancelled = -1 };

// Whether the exchange under way needs the controller's answers. An optional
// one is given up after short waits, and without a message, when the
// controller does not answer.
enum class ExchangeNeed { kRequired, kOptional };

enum class Reply { kAcknowledged, kIncomplete, kRefused, kInterrupt, kNotAcknowledged, kOther };

// Link status and reply texts, as the dialog shows them.
inline constexpr std::string_view kNoResponse = "NO RESPONSE";
inline constexpr std::string_view kAckResp = "ACK_RESP";
inline constexpr std::string_view kNoResp = "NO_RESP";
inline constexpr std::string_view kNakResp = "NAK_RESP";

// What the link needs of the dialog it lives in: a place to show how the
// exchange goes, where its errors go, its window timers 1 and 2, and what
// the exchange under way needs.
class LinkHost {
 public:
  virtual ~LinkHost() = default;
  // The bid is unanswered so far.
  virtual void ShowNoResponse() = 0;
  // The controller's reply to the last block: kAcknowledged, kIncomplete
  // (none yet) or kNotAcknowledged.
  virtual void ShowReply(Reply reply) = 0;
  // The block counter's text: three spaces when the link starts afresh.
  virtual void ShowBlockCount(std::string_view text) = 0;
  virtual void StartLinkTimer(unsigned id, platform::Millis period_ms) = 0;
  virtual void StopLinkTimer(unsigned id) = 0;
  // What the exchange under way needs of the controller.
  virtual ExchangeNeed NeedOfExchange() const = 0;
  // An error of the link, for the user.
  virtual void ReportLinkError(Error error) = 0;
};

// The exclusive-or of the block from its second byte on.
std::uint8_t CheckCharacter(std::span<const std::uint8_t> block);
// SOH, type, 'N', operation, STX, data, ETX, BCC.
std::vector<std::uint8_t> HeaderBlock(std::uint8_t type, std::uint8_t operation,
                                      std::span<const std::uint8_t> data);
// STX, data, ETX, BCC.
std::vector<std::uint8_t> DataBlock(std::span<const std::uint8_t> data);

class CLink {
  // The type of the machine's state, under a name of its own here, where
  // the accessor below takes the type's name.
  using State = tessaly::LinkState;

 public:
  // The window timers the link runs on its host: the wait for the
  // controller's bid and the wait for the next byte or block's reply.
  static constexpr unsigned kEnqTimer = 1;
  static constexpr unsigned kBlockTimer = 2;

  // Every time-out, timer period and pause of the link is multiplied by
  // `time`, which outlives the link.
  CLink(LinkHost& host, SerialLine& line, const platform::TimeScale& time)
      : host_(host), line_(line), time_(time) {}

  // One step of the machine; true when it read or wrote a byte or changed
  // state (a step that changed nothing may be followed by a wait).
  bool LinkStep();

  void StartLink();
  void SubmitHeader(std::uint8_t type, std::uint8_t operation, const std::uint8_t* data, int length);
  void SubmitData(const std::uint8_t* data, int length);
  void SubmitEnd();
  // Copies the received block's data to the start of `out` (which holds
  // kBlockBufferSize bytes); the number of data bytes.
  int TakeBlock(std::span<std::uint8_t, kBlockBufferSize> out);
  void ResetLink();
  void StartTimer(unsigned id, platform::Millis period_ms);
  // Expiry of window timer 1 or 2: one-shot.
  void OnTimerExpired(unsigned id);
  // The user cancelled: the next step aborts, without a message.
  void CancelByUser();
  // The transfer cannot go on (its file failed): the next step aborts and
  // the loops see a failure.
  void AbortTransfer();
  // The exchange is cut short where it stands: DLE EOT goes out now, and the
  // link is idle and failed.
  void AbortNow();
  bool TimerExpired(unsigned id) const { return m_bTimerExpired[id]; }
  // The blocks of the transfer under way: counted by the loop that sends or
  // takes them, from zero at the transfer's header.
  void ClearBlockCount() { m_nBlockCount = 0; }
  void CountBlock() { ++m_nBlockCount; }
  // True while a block waits for the line to take the rest of it.
  bool WaitsToWrite() const {
    return m_nLinkState == State::kWaitBlockReply && m_nBlockSent < m_nBlockLen;
  }
  // How the next wait on the line may go. The wait sets the threshold
  // itself: changing it can take a while on some adapters, which must not
  // come between a block and its answer.
  const ReadPlan& NextRead() const { return read_plan_; }

  State LinkState() const { return m_nLinkState; }
  LinkStatus Status() const { return m_nStatus; }
  // From the controller's ENQ DEL until its EOT.
  bool Receiving() const { return m_bReceiving; }
  // While a received, checked block waits for TakeBlock.
  bool BlockReady() const { return m_bBlockReady; }
  unsigned BlockCount() const { return m_nBlockCount; }
  // The digit the next acknowledgement carries.
  int AckChar() const { return m_nAckChar; }
  // The extensions of the wait for the bid's acknowledgement so far.
  int EnqRetries() const { return m_nEnqRetries; }

 private:
  bool Step();  // the step of the current state
  void PlanNextRead();
  Reply ReadReply();
  void ToggleAckChar() { m_nAckChar = m_nAckChar == '0' ? '1' : '0'; }
  // False when the block buffer is full.
  bool AppendByte(std::uint8_t byte);
  // Writes bytes that the controller is to answer; when the line does not
  // take them within `timeout_ms`, fails with error 44 and gives true. A
  // write that fails outright is left to the wait for the answer.
  bool TimedOutWriting(std::initializer_list<std::uint8_t> bytes, platform::Millis timeout_ms);
  // Writes the block buffer from its start, as much as the line takes now.
  void WriteBlock();
  bool StepWriteRest();
  // The line hung up: every time-out and retry is used up at once.
  void GiveUpWaiting();
  void Fail(Error error);  // abort, then report
  // Gives up on a controller that does not answer: abort, reporting
  // `error` when the exchange needs the answer.
  void GiveUp(Error error);

  bool StepIdle();
  bool StepBid();
  bool StepWaitAck0();
  bool StepSendBlock(const std::vector<std::uint8_t>& block);
  bool StepWaitBlockReply();
  bool StepAbort();
  bool StepControllerBids();
  bool StepReceiveBlock();
  bool StepCheckBlock();
  bool StepBlockDelivered();
  bool StepEndTransmission();
  bool StepAfterControllerEot();

  LinkHost& host_;
  SerialLine& line_;
  const platform::TimeScale& time_;
  State m_nLinkState = State::kIdle;
  LinkStatus m_nStatus = LinkStatus::kDone;
  int m_nReplyState = 0;
  int m_nAckChar = '0';
  std::array<std::uint8_t, kBlockBufferSize> m_block{};
  int m_nBlockLen = 0;
  int m_nBlockSent = 0;  // bytes of the block buffer written so far
  std::uint8_t m_chBlockType = 0;
  std::uint8_t m_chBlockOp = 0;
  std::vector<std::uint8_t> m_sendData;
  int m_nEnqRetries = 0;
  int m_nNoReplyRetries = 0;
  int m_nNakRetries = 0;
  bool m_bReceiving = false;
  bool m_bBlockReady = false;
  unsigned m_nBlockCount = 0;
  std::array<bool, 3> m_bTimerExpired{};  // indexed by timer id 1 and 2
  std::array<unsigned, 3> m_nTimerId{};
  int m_nFirstReplyByte = 0;

  ReadAhead read_ahead_;
  ReadPlan read_plan_;
};

}  // namespace tessaly
