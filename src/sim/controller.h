// The simulated controller: the far end of the serial line. It answers the
// PC's bids and blocks, keeps what the PC sends in its store, answers
// requests with blocks of its own, and commits the faults it is told to.
//
// It is reactive and never blocks: Service() takes every byte that has
// arrived, moves the exchange on and writes what is due; NextWakeup() says
// when it must run again without new input. A driver (sim/drivers.h) calls
// it on the manual clock in tests or in a loop over a real port.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "sim/byte_log.h"
#include "sim/framing.h"
#include "sim/options.h"
#include "sim/store.h"

namespace tessaly::sim {

class Controller {
 public:
  using ByteObserver = std::function<void(const LoggedByte&)>;

  // `port` must outlive the controller. The store directory is created when
  // it is missing.
  Controller(platform::SerialPort& port, Options options, std::string store_dir);
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Takes every byte that has arrived, moves the exchange on, writes what is
  // due. Never blocks.
  void Service();
  // The clock time at which Service() next has work without input (an
  // answer to start, a paced byte, a time-out); kForever when none.
  platform::Millis NextWakeup() const;

  // Every byte both ways, in order (when Options::keep_log is set).
  const std::vector<LoggedByte>& Log() const { return log_; }
  // Called for every byte both ways as it is read or written.
  void ObserveBytes(ByteObserver observer) { observer_ = std::move(observer); }

  // Bids of the PC seen so far (ENQ while idle), ignored ones included.
  int ExchangeCount() const { return exchange_; }
  // True when no exchange is under way and no byte waits to be written.
  bool IsIdle() const { return state_ == State::kIdle && out_.empty(); }

  platform::SerialPort& Port() const { return port_; }

 private:
  enum class State {
    kIdle,           // waits for the PC's ENQ
    kBetweenBlocks,  // the PC may send a block, EOT, or DLE EOT
    kInBlock,        // collects a block up to ETX
    kAwaitCheck,     // the block's check character comes next
    kAnswerDue,      // a request was taken; the answer starts at the deadline
    kAwaitAck0,      // ENQ DEL sent; waits for DLE '0'
    kAwaitBlockAck,  // a block sent; waits for DLE and the digit due
  };

  // Receiving from the PC.
  void TakeArrived();
  void Take(std::uint8_t byte);
  void TakeInIdle(std::uint8_t byte);
  void TakeBetweenBlocks(std::uint8_t byte);
  void TakeInBlock(std::uint8_t byte);
  void TakeCheck(std::uint8_t byte);
  void ReplyToGoodBlock();
  bool Fits(const std::vector<std::uint8_t>& block) const;
  std::size_t RoomFor(const std::string& name) const;
  void AcceptBlock();
  void ActOnRequest();

  // Answering a request.
  void PrepareAnswer(const Header& request);
  std::optional<std::string> AnswerText(const Header& request) const;
  std::string AsSent(std::string text) const;
  void StartAnswer();
  void TakeReply(std::uint8_t byte);
  void SendNextBlockOrEnd();
  void SendBlock(const std::string& data);
  void SendCut(std::vector<std::uint8_t> framed, int count,
               std::initializer_list<std::uint8_t> ending);

  // Both directions.
  void ToIdle();
  void WaitForPc();
  const Fault* FaultOf(FaultKind kind, int block = kEveryBlock) const;
  void Send(std::initializer_list<std::uint8_t> bytes);
  void Send(const std::vector<std::uint8_t>& bytes);
  void Flush();
  void WriteOut(std::size_t count);
  std::int64_t NanosPerByte() const;
  static std::int64_t NanosPerByte(int baud);
  platform::Millis OutputDrainedAt() const;
  void Record(Direction direction, std::uint8_t byte);

  platform::SerialPort& port_;
  Options options_;
  Store store_;

  State state_ = State::kIdle;
  platform::Millis now_ = 0;
  platform::Millis deadline_ = platform::kForever;
  int exchange_ = 0;
  int block_index_ = 0;  // of the block being received or sent
  int naks_given_ = 0;   // to the block being received
  std::uint8_t digit_due_ = '0';
  bool after_dle_ = false;  // the last byte from the PC was a DLE

  std::vector<std::uint8_t> block_;  // received block through ETX
  std::optional<Header> request_;    // the PC's header block
  std::string received_;             // data of the PC's data blocks
  std::vector<std::string> answer_;  // data of the blocks to send

  std::size_t room_ = 0;           // memory left for the program coming in

  std::deque<std::uint8_t> in_;     // arrived, not yet taken off a paced line
  std::int64_t next_in_ns_ = 0;    // when the next arrived byte may be taken
  std::deque<std::uint8_t> out_;
  std::int64_t next_byte_ns_ = 0;  // when a paced byte may go out next

  std::vector<LoggedByte> log_;
  ByteObserver observer_;
};

}  // namespace tessaly::sim
