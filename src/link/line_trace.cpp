/*
 * Turns the bytes that pass through a serial port into a readable text file. Traced wraps an
 * opened port so that what is read or written also goes to a TraceLog, which stamps it with the
 * time since the opening and buffers the formatter's text. The formatter is a state machine fed
 * byte by byte, so a block split over several reads still comes out as one line. LineTrace and the
 * wrapped port share the log, and messages shown to the user join it as remarks.
 */
#include "link/line_trace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "link/link.h"
#include "platform/forwarding_port.h"
#include "platform/local_time.h"
#include "platform/ui/run_observer.h"

namespace tessaly {

namespace {

constexpr std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// The letters of a header block between SOH and STX: type, 'N', operation.
constexpr int kHeaderLetters = 3;
// Text kept in memory before it is written out even within the second.
constexpr std::size_t kFlushSize = 64 * 1024;
// The longest a busy line's trace stays in memory only.
constexpr platform::Millis kFlushPeriodMs = 1000;

std::string Hex(std::uint8_t byte) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "0x%02X", byte);
  return text.data();
}

std::string Bracketed(std::string_view name) {
  std::string word = "<";
  word += name;
  word += '>';
  return word;
}

// The word for a byte that never joins a run of text; empty for one that may.
std::string NamedWord(std::uint8_t byte) {
  if (byte < kControlNames.size()) return Bracketed(kControlNames[byte]);
  if (byte == ' ') return "<SP>";
  if (byte == '<') return "<LT>";
  if (byte == ascii::DEL) return "<DEL>";
  if (byte >= 0x80) return Bracketed(Hex(byte));
  return {};
}

const char* DirectionText(TraceDirection direction) {
  return direction == TraceDirection::kPcToCnc ? "PC>CNC" : "CNC>PC";
}

std::string Seconds(platform::Millis ms) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return text.data();
}

}  // namespace

void TraceFormatter::Add(TraceDirection direction, platform::Millis ms,
                         std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) AddByte(direction, ms, byte);
}

// Read 250 ms after the opening, the bytes 02 41 42 03 7A give "0.250 CNC>PC <STX> AB <ETX> <BCC
// 0x7A>": plain characters join into a run, while control bytes and the check character stand as
// words.
void TraceFormatter::AddByte(TraceDirection direction, platform::Millis ms, std::uint8_t byte) {
  // The check character ends its block whatever its value, ENQ included.
  if (check_next_ && in_line_ && direction == direction_) {
    AddWord(Bracketed("BCC " + Hex(byte)));
    check_next_ = false;
    EndLine();
    return;
  }
  // An ENQ opens a new paragraph, with a blank line before it unless it is the first; one sent
  // again opens another.
  if (byte == ascii::ENQ && in_paragraph_) {
    EndLine();
    text_ += '\n';
    in_paragraph_ = false;
  }
  if (!in_line_ || direction != direction_) StartLine(direction, ms);
  const bool header_letter = header_letters_ > 0;
  // An EOT among a header's letters or as a check character is part of its block and must not
  // count as the end, which makes TraceLog::Record write out at once.
  if (byte == ascii::EOT && !header_letter) exchange_ended_ = true;
  const std::string named = NamedWord(byte);
  if (!named.empty()) {
    AddWord(named);
  } else if (header_letter) {
    AddWord(std::string(1, static_cast<char>(byte)));
  } else {
    // The empty word gives only the blank before the run. AddWord also clears the flag, so it is
    // set afterwards.
    if (!in_text_run_) AddWord({});
    text_ += static_cast<char>(byte);
    in_text_run_ = true;
  }
  if (header_letters_ > 0) --header_letters_;
  // Set after the countdown above, so that the SOH itself uses up none of the three letters.
  if (byte == ascii::SOH) header_letters_ = kHeaderLetters;
  if (byte == ascii::STX) header_letters_ = 0;
  if (byte == ascii::ETX || byte == ascii::ETB) check_next_ = true;
}

void TraceFormatter::StartLine(TraceDirection direction, platform::Millis ms) {
  EndLine();
  if (!in_paragraph_ && !operation_.empty()) text_ += "# exchange of " + operation_ + '\n';
  // The time is that of the line's first byte; those that follow in the same direction are not
  // timed.
  text_ += Seconds(ms) + ' ' + DirectionText(direction);
  direction_ = direction;
  in_line_ = true;
  in_paragraph_ = true;
  // A check character or header letter belongs to the block of its own
  // direction; the other side's bytes in between start afresh.
  check_next_ = false;
  header_letters_ = 0;
}

void TraceFormatter::AddWord(const std::string& word) {
  text_ += ' ';
  text_ += word;
  in_text_run_ = false;
}

void TraceFormatter::Remark(const std::string& text) {
  // The next byte then starts a line of its own, which also forgets an awaited check character or
  // header letter.
  EndLine();
  text_ += "# " + text + '\n';
}

void TraceFormatter::EndLine() {
  if (in_line_) text_ += '\n';
  in_line_ = false;
  in_text_run_ = false;
}

// Hands over the text and clears the end mark, but keeps the line's state: a line cut by a
// write-out goes on in the file where it stopped.
std::string TraceFormatter::Take() {
  exchange_ended_ = false;
  return std::move(text_);
}

namespace {

std::string DateAndTime(const platform::LocalDateTime& t) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d", t.date.year,
                t.date.month, t.date.day, t.hour, t.minute, t.second);
  return text.data();
}

std::string LineText(const platform::LineSettings& settings) {
  // Indexed by the parity's value, so the letters must follow the enum's order; 9600 baud, 8 bits,
  // no parity and 1 stop bit read "9600 baud 8N1".
  constexpr std::array<char, 3> kParityLetters = {'N', 'O', 'E'};
  return std::to_string(settings.baud) + " baud " + std::to_string(settings.byte_size) +
         kParityLetters[static_cast<std::size_t>(settings.parity)] +
         std::to_string(settings.stop_bits);
}

}  // namespace

// The open trace file with its text on the way to it.
class TraceLog {
 public:
  explicit TraceLog(std::FILE* file) : file_(file) {}
  // The clock may be gone already when the trace goes at the process's end.
  ~TraceLog() {
    WriteOut();
    std::fclose(file_);
  }
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  void Opened(const std::string& name, const platform::LineSettings& settings) {
    // Times count from here, so a port opened later into the same trace starts at zero again.
    opened_at_ = Now();
    formatter_.Remark("opened " + name + " " + DateAndTime(platform::Now()) + ", " +
                      LineText(settings));
    Flush();
  }
  // Also when an open port is dropped at the process's end, past the clock.
  void Closed() {
    formatter_.Remark("closed");
    WriteOut();
  }
  void Record(TraceDirection direction, std::span<const std::uint8_t> bytes) {
    const platform::Millis now = Now();
    formatter_.Add(direction, now - opened_at_, bytes);
    // Looked at only when bytes pass: text left after the last byte waits for a flush, the port's
    // closing or the destructor.
    if (formatter_.ExchangeEnded() || now - flushed_at_ >= kFlushPeriodMs ||
        formatter_.Size() > kFlushSize) {
      Flush();
    }
  }
  void Remark(const std::string& text) { formatter_.Remark(text); }
  // Each line of a message gets its remark; a message box may wait long
  // for its answer, so it is written out at once.
  void Message(std::string_view text) {
    std::size_t start = 0;
    // With <= an empty message still gets one remark; "a\nb" gives "a" and "b" and ends with start
    // at 4, past the size of 3.
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      formatter_.Remark("message: " + std::string(text.substr(start, end - start)));
      start = end + 1;
    }
    Flush();
  }
  void NameExchanges(std::string_view operation) {
    formatter_.NameExchanges(std::string(operation));
  }
  void Flush() {
    flushed_at_ = Now();
    WriteOut();
  }

 private:
  void WriteOut() {
    const std::string text = formatter_.Take();
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

  static platform::Millis Now() { return platform::TheClock().NowMs(); }

  std::FILE* file_;
  TraceFormatter formatter_;
  platform::Millis opened_at_ = Now();
  platform::Millis flushed_at_ = opened_at_;
};

namespace {

class TracedPort final : public platform::ForwardingPort {
 public:
  TracedPort(std::unique_ptr<platform::SerialPort> inner, std::shared_ptr<TraceLog> log)
      : ForwardingPort(std::move(inner)), log_(std::move(log)) {}
  ~TracedPort() override { log_->Closed(); }
  TracedPort(const TracedPort&) = delete;
  TracedPort& operator=(const TracedPort&) = delete;

  int ReadByte() override {
    const int byte = Inner().ReadByte();
    if (byte >= 0) {
      const auto value = static_cast<std::uint8_t>(byte);
      log_->Record(TraceDirection::kCncToPc, {&value, 1});
    }
    return byte;
  }
  platform::PortResult<std::size_t> WriteSome(const std::uint8_t* data,
                                              std::size_t length) override {
    platform::PortResult<std::size_t> written = Inner().WriteSome(data, length);
    if (!written) {
      log_->Remark("write failed");
    } else if (written.value() > 0) {
      // Only what the port took is recorded, so the rest of a partial write shows once, when it is
      // written in its turn.
      log_->Record(TraceDirection::kPcToCnc, {data, written.value()});
    }
    return written;
  }

 private:
  std::shared_ptr<TraceLog> log_;
};

}  // namespace

LineTrace::~LineTrace() {
  // The observer was registered by its bare address, so it must be taken out before the object
  // goes.
  if (log_) ui::RemoveRunObserver(this);
}

bool LineTrace::SetTrace(const std::string& path) {
  // The old log is let go first, so a failed open leaves tracing off. A port already wrapped keeps
  // its share and goes on writing to the old file, which closes when that port goes.
  log_.reset();
  ui::RemoveRunObserver(this);
  if (path.empty()) return true;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  log_ = std::make_shared<TraceLog>(file);
  ui::AddRunObserver(this);
  return true;
}

void LineTrace::TraceOperation(std::string_view operation) {
  if (log_) log_->NameExchanges(operation);
}

void LineTrace::FlushTrace() {
  if (log_) log_->Flush();
}

void LineTrace::TraceRemark(const std::string& text) {
  if (log_) log_->Remark(text);
}

void LineTrace::OnMessageShown(int /*code*/, std::string_view text, unsigned /*type*/) {
  if (log_) log_->Message(text);
}

std::unique_ptr<platform::SerialPort> LineTrace::Traced(std::unique_ptr<platform::SerialPort> port,
                                                        const std::string& name,
                                                        const platform::LineSettings& settings) {
  // Without a trace the port goes back unwrapped, so a trace set later does not reach it.
  if (port == nullptr || log_ == nullptr) return port;
  log_->Opened(name, settings);
  return std::make_unique<TracedPort>(std::move(port), log_);
}

}  // namespace tessaly
