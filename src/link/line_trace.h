// A trace of every byte on the line, both ways, for the support call: one
// line of text per run of bytes in one direction, with its time since the
// open and the control bytes by name, one exchange (it begins with ENQ) per
// paragraph headed by the operation it belongs to. What is traced reaches
// the file at the end of each exchange and otherwise at least once a second
// while the line is busy, so that tracing costs the line nothing and a crash
// loses at most the last second.
//
//   # opened /dev/ttyS0 2024-05-06 14:03:07, 9600 baud 8N2
//   # exchange of ReceiveDirectory
//   0.000 PC>CNC <ENQ>
//   0.201 CNC>PC <DLE> 0
//   0.202 PC>CNC <SOH> R N D <STX> <ETX> <BCC 0x59>
//
// Words are separated by single spaces: a control byte's name (<SOH>), a
// space <SP>, '<' <LT>, a byte from 0x80 up <0xNN>, the check character
// after ETX or ETB <BCC 0xNN>, and runs of other printable characters; the
// three letters after SOH stand alone. Lines beginning with '#' are remarks:
// the open and the close, the operation of each exchange, and each message
// the library showed, where it was shown ("# message: Data Not Sent").
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/serial_port.h"
#include "platform/ui/run_observer.h"

namespace tessaly {

enum class TraceDirection { kPcToCnc, kCncToPc };

// Turns bytes into the trace's text.
class TraceFormatter {
 public:
  // Adds the bytes that went `direction` at `ms` after the open.
  void Add(TraceDirection direction, platform::Millis ms, std::span<const std::uint8_t> bytes);
  void Remark(const std::string& text);
  // Each exchange from now on is headed "# exchange of OPERATION"; none
  // when `operation` is empty.
  void NameExchanges(std::string operation) { operation_ = std::move(operation); }
  // Ends the line in progress.
  void EndLine();
  // The text so far, which is then forgotten.
  std::string Take();
  std::size_t Size() const { return text_.size(); }
  // True once an exchange ended (an EOT went either way) since the last Take.
  bool ExchangeEnded() const { return exchange_ended_; }

 private:
  void AddByte(TraceDirection direction, platform::Millis ms, std::uint8_t byte);
  void StartLine(TraceDirection direction, platform::Millis ms);
  void AddWord(const std::string& word);

  std::string text_;
  std::string operation_;
  bool in_line_ = false;
  bool in_paragraph_ = false;
  bool exchange_ended_ = false;
  bool in_text_run_ = false;
  bool check_next_ = false;  // the next byte is the check character
  int header_letters_ = 0;   // letters after SOH still to stand alone
  TraceDirection direction_ = TraceDirection::kPcToCnc;
};

class TraceLog;

// The trace of a session's line: the file that ports opened from now on
// write to, with the library's messages.
class LineTrace final : private ui::RunObserver {
 public:
  LineTrace() = default;
  ~LineTrace() override;
  LineTrace(const LineTrace&) = delete;
  LineTrace& operator=(const LineTrace&) = delete;

  // Traces into `path` from now on; an empty path ends tracing. False when
  // the file cannot be created.
  bool SetTrace(const std::string& path);
  // The operation (an export's name) whose exchanges follow; empty when none.
  void TraceOperation(std::string_view operation);
  // Writes out what the trace holds, at the end of an operation.
  void FlushTrace();
  // A remark of the library's own where the trace stands, e.g. why an
  // export ended early.
  void TraceRemark(const std::string& text);
  // `port` with every byte it moves traced, when a trace is set; else `port`.
  // `name` and `settings` are the port's name and line, for the trace's
  // remark on the open.
  std::unique_ptr<platform::SerialPort> Traced(std::unique_ptr<platform::SerialPort> port,
                                               const std::string& name,
                                               const platform::LineSettings& settings);

 private:
  // Writes the library's messages into the trace where they are shown.
  void OnMessageShown(int code, std::string_view text, unsigned type) override;

  std::shared_ptr<TraceLog> log_;
};

}  // namespace tessaly
