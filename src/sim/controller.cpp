/*
 * Plays the far end of the line as a state machine driven by Service(), which samples the clock
 * once, queues arrived bytes in `in_`, hands them one by one to the handler for `state_`, checks
 * `deadline_`, and last writes from `out_`. Handlers never touch the port: they queue replies with
 * Send() and set the next state. Received blocks gather in `request_` and `received_` until the
 * PC's EOT, when ActOnRequest() stores, deletes or prepares `answer_`, which then goes out block
 * by block as the PC acknowledges. `block_index_` and `digit_due_` serve both directions in turn.
 */
#include "sim/controller.h"

#include <algorithm>

namespace tessaly::sim {

namespace {

constexpr std::int64_t kNanosPerMilli = 1'000'000;
constexpr std::int64_t kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

std::uint8_t OtherDigit(std::uint8_t digit) { return digit == '0' ? '1' : '0'; }

// Rounds up because a wake-up rounded down would find the byte not yet due: 1,041,666 ns becomes 2
// ms, not 1.
platform::Millis CeilMillis(std::int64_t nanos) {
  return (nanos + kNanosPerMilli - 1) / kNanosPerMilli;
}

// The data of the blocks that carry `text`, `size` bytes each but the last.
std::vector<std::string> CutIntoBlocks(const std::string& text, std::size_t size) {
  // `size` must not be 0, or `at` would never advance; the constructor's clamp sees to that. 600
  // bytes at 256 give 256, 256 and 88, and an empty text gives no blocks.
  std::vector<std::string> blocks;
  for (std::size_t at = 0; at < text.size(); at += size) blocks.push_back(text.substr(at, size));
  return blocks;
}

}  // namespace

Controller::Controller(platform::SerialPort& port, Options options, std::string store_dir)
    : port_(port), options_(std::move(options)), store_(std::move(store_dir)) {
  options_.block_size = std::clamp<std::size_t>(options_.block_size, 1, kMaxBlockData);
  if (options_.schedule_file) store_.ImportSchedule(*options_.schedule_file);
}

void Controller::Service() {
  now_ = platform::TheClock().NowMs();
  for (int byte = port_.ReadByte(); byte >= 0; byte = port_.ReadByte()) {
    // A quiet line starts carrying its next byte now.
    if (in_.empty()) next_in_ns_ = std::max(next_in_ns_, now_ * kNanosPerMilli);
    in_.push_back(static_cast<std::uint8_t>(byte));
  }
  // Input goes before the deadline check, so a byte that has just arrived can extend the deadline
  // and save the exchange. With an answer delay of 0, the answer starts in this same call.
  TakeArrived();
  if (state_ != State::kIdle && now_ >= deadline_) {
    if (state_ == State::kAnswerDue) {
      StartAnswer();
    } else {
      ToIdle();  // the PC fell silent: the exchange is dropped
    }
  }
  Flush();
}

platform::Millis Controller::NextWakeup() const {
  platform::Millis next = state_ == State::kIdle ? platform::kForever : deadline_;
  if (!out_.empty()) next = std::min(next, CeilMillis(next_byte_ns_));
  if (!in_.empty()) next = std::min(next, CeilMillis(next_in_ns_));
  return next;
}

// On a paced line a byte is taken only once its bit times have passed.
void Controller::TakeArrived() {
  while (!in_.empty() && next_in_ns_ <= now_ * kNanosPerMilli) {
    const std::uint8_t byte = in_.front();
    in_.pop_front();
    next_in_ns_ += NanosPerByte(options_.pace_in_baud);
    Record(Direction::kPcToCnc, byte);
    Take(byte);
  }
}

// ---------------------------------------------------------------- receiving

void Controller::Take(std::uint8_t byte) {
  switch (state_) {
    case State::kIdle:
      TakeInIdle(byte);
      break;
    case State::kBetweenBlocks:
      TakeBetweenBlocks(byte);
      break;
    case State::kInBlock:
      TakeInBlock(byte);
      break;
    case State::kAwaitCheck:
      TakeCheck(byte);
      break;
    case State::kAnswerDue:
    case State::kAwaitAck0:
    case State::kAwaitBlockAck:
      TakeReply(byte);
      break;
  }
}

void Controller::TakeInIdle(std::uint8_t byte) {
  if (byte != wire::kEnq) return;  // anything else on an idle line is noise
  // Counted before the fault lookup, so that the first bid is already exchange 1 when its faults
  // are sought.
  ++exchange_;
  if (FaultOf(FaultKind::kIgnoreEnq) != nullptr) return;
  block_index_ = 0;
  naks_given_ = 0;
  Send({wire::kDle, '0'});
  digit_due_ = '1';
  state_ = State::kBetweenBlocks;
  WaitForPc();
}

void Controller::TakeBetweenBlocks(std::uint8_t byte) {
  WaitForPc();
  const bool after_dle = after_dle_;
  after_dle_ = byte == wire::kDle;
  if (byte == wire::kEot) {
    if (after_dle) {
      ToIdle();  // the PC gave up: nothing is kept
    } else {
      ActOnRequest();
    }
  } else if (byte == wire::kSoh || byte == wire::kStx) {
    block_.assign(1, byte);
    state_ = State::kInBlock;
  }
}

void Controller::TakeInBlock(std::uint8_t byte) {
  WaitForPc();
  block_.push_back(byte);
  if (byte == wire::kEtx) state_ = State::kAwaitCheck;
}

void Controller::TakeCheck(std::uint8_t byte) {
  WaitForPc();
  // Set before the reply, because ReplyToGoodBlock() may go on to kIdle and that must stand. After
  // a NAK neither `block_index_` nor `digit_due_` has moved, so a repeat is treated as the same
  // block.
  state_ = State::kBetweenBlocks;
  if (byte == CheckCharacter(block_)) {
    ReplyToGoodBlock();
  } else {
    Send({wire::kNak, wire::kDel});
  }
}

void Controller::ReplyToGoodBlock() {
  if (FaultOf(FaultKind::kSilentOnBlock, block_index_) != nullptr) {
    ToIdle();
    return;
  }
  if (FaultOf(FaultKind::kRefuseBlock, block_index_) != nullptr || !Fits(block_)) {
    Send({wire::kDle, wire::kEot});
    ToIdle();
    return;
  }
  // With K = 1 and N = 2, block 1 gets a NAK while `naks_given_` is 0 and 1, and its third arrival
  // is accepted.
  const Fault* nak = FaultOf(FaultKind::kNakBlock, block_index_);
  if (nak != nullptr && naks_given_ < nak->count) {
    ++naks_given_;
    Send({wire::kNak, wire::kDel});
    return;
  }
  const bool wrong = FaultOf(FaultKind::kWrongDigit, block_index_) != nullptr;
  Send({wire::kDle, wrong ? OtherDigit(digit_due_) : digit_due_});
  digit_due_ = OtherDigit(digit_due_);
  AcceptBlock();
}

// A program that would overflow the memory is refused as it arrives.
bool Controller::Fits(const std::vector<std::uint8_t>& block) const {
  if (block_index_ == 0 || !request_ || request_->type != 'S' || request_->operation != 'P') {
    return true;
  }
  return received_.size() + BlockData(block).size() <= room_;
}

// Block 0 is the header. When it cannot be parsed, `request_` stays empty, later blocks are still
// acknowledged, and ActOnRequest() does nothing with them.
void Controller::AcceptBlock() {
  if (block_index_ == 0) {
    request_ = ParseHeader(block_);
    if (request_) room_ = RoomFor(request_->name);
  } else {
    received_ += BlockData(block_);
  }
  ++block_index_;
  naks_given_ = 0;
}

void Controller::ActOnRequest() {
  // Copies, because ToIdle() clears both members. The reset has to run before the switch, since
  // PrepareAnswer() sets kAnswerDue and a later reset would undo it.
  const std::optional<Header> request = request_;
  const std::string data = received_;
  ToIdle();
  if (!request) return;
  switch (request->type) {
    case 'S':
      store_.Save(request->operation, request->name, data);
      break;
    case 'D':
      if (request->operation == 'P') store_.DeleteProgram(data);
      break;
    case 'R':
      PrepareAnswer(*request);
      break;
    default:
      break;
  }
}

// The memory left for a program called `name`, which replaces any program
// of that name.
std::size_t Controller::RoomFor(const std::string& name) const {
  // Signed, so that programs larger than the capacity give 0 instead of wrapping round. With 32000
  // bytes, A of 10000 and B of 5000, a new A has 27000.
  long long used = 0;
  for (const ProgramInfo& program : store_.Programs()) {
    if (program.name != name) used += static_cast<long long>(program.size);
  }
  return static_cast<std::size_t>(std::max(options_.memory_capacity - used, 0LL));
}

// ---------------------------------------------------------------- answering

void Controller::PrepareAnswer(const Header& request) {
  if (FaultOf(FaultKind::kNoAnswer) != nullptr) return;
  const std::optional<std::string> text = AnswerText(request);
  if (!text && options_.missing == MissingItem::kNoAnswer) return;
  // Otherwise `answer_` stays empty, and the exchange runs through ENQ and DLE '0' to an immediate
  // EOT.
  if (text && FaultOf(FaultKind::kNoBlock) == nullptr) {
    answer_ = CutIntoBlocks(AsSent(*text), options_.block_size);
  }
  state_ = State::kAnswerDue;
  deadline_ = now_ + options_.answer_delay_ms;
}

// The answer's text after the faults that change it.
std::string Controller::AsSent(std::string text) const {
  if (FaultOf(FaultKind::kCrLfLines) != nullptr) {
    std::string lines;
    for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text = lines;
  }
  // The cut comes after the line ends are widened, so it counts bytes as sent: "A\nB" with both
  // faults and a count of 2 becomes "A\r".
  if (const Fault* cut = FaultOf(FaultKind::kShortAnswer)) {
    text.resize(std::min(text.size(), static_cast<std::size_t>(std::max(cut->count, 0))));
  }
  return text;
}

std::optional<std::string> Controller::AnswerText(const Header& request) const {
  if (request.operation == 'D') {
    return options_.directory_text ? *options_.directory_text
                                   : DirectoryListing(store_.Programs(), options_);
  }
  return store_.Item(request.operation, request.name);
}

void Controller::StartAnswer() {
  Send({wire::kEnq});
  if (const Fault* other = FaultOf(FaultKind::kByteAfterEnq)) {
    Send({other->byte});
  } else if (FaultOf(FaultKind::kNoDelAfterEnq) == nullptr) {
    Send({wire::kDel});
  }
  block_index_ = 0;
  state_ = State::kAwaitAck0;
  WaitForPc();
}

// Only the byte right after a DLE counts as a reply. Other bytes change nothing and, unlike those
// inside a received block, do not extend the deadline. This also runs while the answer is still
// due, when DLE EOT cancels it.
void Controller::TakeReply(std::uint8_t byte) {
  const bool after_dle = after_dle_;
  after_dle_ = byte == wire::kDle;
  if (!after_dle) return;
  if (byte == wire::kEot) {
    ToIdle();  // the PC refused or gave up
  } else if (state_ == State::kAwaitAck0 && byte == '0') {
    digit_due_ = '1';
    SendNextBlockOrEnd();
  } else if (state_ == State::kAwaitBlockAck && byte == digit_due_) {
    digit_due_ = OtherDigit(digit_due_);
    ++block_index_;
    SendNextBlockOrEnd();
  }
}

void Controller::SendNextBlockOrEnd() {
  if (static_cast<std::size_t>(block_index_) < answer_.size()) {
    SendBlock(answer_[block_index_]);
    return;
  }
  Send({wire::kEot});
  const Fault* other = FaultOf(FaultKind::kByteAfterEot);
  Send({other != nullptr ? other->byte : wire::kDel});
  // The EOT just queued still goes out, since ToIdle() leaves `out_` alone.
  ToIdle();
}

void Controller::SendBlock(const std::string& data) {
  const bool etb = FaultOf(FaultKind::kEtbEnding, block_index_) != nullptr;
  std::vector<std::uint8_t> framed = FrameData(data, etb ? wire::kEtb : wire::kEtx);
  // Taken over the intact frame with the ending it really has; flipping one bit below is enough to
  // make it differ for certain.
  std::uint8_t check = CheckCharacter(framed);
  if (FaultOf(FaultKind::kWrongCheck, block_index_) != nullptr) check ^= 0x01;

  if (const Fault* cut = FaultOf(FaultKind::kSilentInsideBlock, block_index_)) {
    SendCut(framed, cut->count, {});
    return;
  }
  if (const Fault* cut = FaultOf(FaultKind::kEotInsideBlock, block_index_)) {
    SendCut(framed, cut->count, {wire::kEot, wire::kDel});
    return;
  }
  if (const Fault* run_on = FaultOf(FaultKind::kRunOnBlock, block_index_)) {
    framed.pop_back();  // its ETX
    framed.insert(framed.end(), static_cast<std::size_t>(std::max(run_on->count, 0)), 'X');
    SendCut(framed, static_cast<int>(framed.size()), {});
    return;
  }
  Send(framed);
  if (FaultOf(FaultKind::kSilentBeforeCheck, block_index_) != nullptr) {
    ToIdle();
    return;
  }
  Send({check});
  state_ = State::kAwaitBlockAck;
  WaitForPc();
}

// The first `count` bytes of `framed`, then `ending`; the answer is over.
void Controller::SendCut(std::vector<std::uint8_t> framed, int count,
                         std::initializer_list<std::uint8_t> ending) {
  // `count` runs over framed bytes, not data alone, and is held between 0 and the frame's length.
  framed.resize(std::min<std::size_t>(framed.size(), static_cast<std::size_t>(std::max(count, 0))));
  framed.insert(framed.end(), ending.begin(), ending.end());
  Send(framed);
  ToIdle();
}

// ---------------------------------------------------------------- both ways

void Controller::ToIdle() {
  // `exchange_` stays, as faults looked up after this reset still belong to the current exchange.
  state_ = State::kIdle;
  deadline_ = platform::kForever;
  after_dle_ = false;
  block_.clear();
  request_.reset();
  received_.clear();
  answer_.clear();
}

// The PC has the time-out from the moment the controller's last byte is out.
void Controller::WaitForPc() { deadline_ = OutputDrainedAt() + options_.timeout_ms; }

const Fault* Controller::FaultOf(FaultKind kind, int block) const {
  return FindFault(options_.faults, kind, exchange_, block);
}

void Controller::Send(std::initializer_list<std::uint8_t> bytes) {
  Send(std::vector<std::uint8_t>(bytes));
}

void Controller::Send(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return;
  // A line that was quiet starts its next byte now, not when it fell quiet.
  if (out_.empty()) next_byte_ns_ = std::max(next_byte_ns_, now_ * kNanosPerMilli);
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void Controller::Flush() {
  if (NanosPerByte() == 0) {
    WriteOut(out_.size());
    return;
  }
  // A late call catches up: at 9600 baud, a queue due from 0 ms releases 5 bytes at 5 ms, each
  // slot being 1,041,666 ns.
  while (!out_.empty() && next_byte_ns_ <= now_ * kNanosPerMilli) {
    WriteOut(1);
    next_byte_ns_ += NanosPerByte();
  }
}

void Controller::WriteOut(std::size_t count) {
  if (count == 0) return;
  const std::vector<std::uint8_t> bytes(out_.begin(), out_.begin() + static_cast<long>(count));
  out_.erase(out_.begin(), out_.begin() + static_cast<long>(count));
  const std::size_t written = port_.Write(bytes.data(), bytes.size()).value_or(0);
  for (std::size_t i = 0; i < written; ++i) Record(Direction::kCncToPc, bytes[i]);
}

std::int64_t Controller::NanosPerByte() const { return NanosPerByte(options_.pace_baud); }

std::int64_t Controller::NanosPerByte(int baud) {
  // 0 means unpaced, and Flush() and OutputDrainedAt() test for it. A positive baud never yields
  // 0: even 2147483647 gives 4.
  if (baud <= 0) return 0;
  return kBitsPerByte * 1000 * kNanosPerMilli / baud;
}

platform::Millis Controller::OutputDrainedAt() const {
  if (out_.empty() || NanosPerByte() == 0) return now_;
  // The last byte leaves size - 1 slots after the next one: 3 bytes from 0 ms at 9600 baud give
  // 2,083,332 ns, rounded up to 3 ms.
  const auto later = static_cast<std::int64_t>(out_.size() - 1) * NanosPerByte();
  return CeilMillis(std::max(next_byte_ns_, now_ * kNanosPerMilli) + later);
}

void Controller::Record(Direction direction, std::uint8_t byte) {
  const LoggedByte logged{now_, direction, byte};
  if (options_.keep_log) log_.push_back(logged);
  if (observer_) observer_(logged);
}

}  // namespace tessaly::sim
