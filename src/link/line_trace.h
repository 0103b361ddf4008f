// A trace of every byte on the line, both ways, for the support call: one
// line of text per run of bytes in one direction, with its time since the
// open and the control bytes by name, one exchange (it begins with ENQ) per
// paragraph. The trace is kept in memory and written out at the end of each
// exchange and on close, so that tracing does not slow the line down.
//
//   0.000 PC>CNC <ENQ>
//   0.201 CNC>PC <DLE> 0
//   0.202 PC>CNC <SOH> R N D <STX> <ETX> <BCC 0x59>
//
// Words are separated by single spaces: a control byte's name (<SOH>), a
// space <SP>, '<' <LT>, a byte from 0x80 up <0xNN>, the check character
// after ETX or ETB <BCC 0xNN>, and runs of other printable characters; the
// three letters after SOH stand alone. Lines beginning with '#' are remarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "platform/serial_port.h"

namespace tessaly {

enum class TraceDirection { kPcToCnc, kCncToPc };

// Turns bytes into the trace's text.
class TraceFormatter {
 public:
  // Adds the bytes that went `direction` at `ms` after the open.
  void Add(TraceDirection direction, platform::Millis ms, std::span<const std::uint8_t> bytes);
  void Remark(const std::string& text);
  // Ends the line in progress.
  void EndLine();
  // The text so far, which is then forgotten.
  std::string Take();
  // True once a paragraph holds a complete exchange.
  bool ExchangeEnded() const { return exchange_ended_; }

 private:
  void AddByte(TraceDirection direction, platform::Millis ms, std::uint8_t byte);
  void StartLine(TraceDirection direction, platform::Millis ms);
  void AddWord(const std::string& word);

  std::string text_;
  bool in_line_ = false;
  bool in_paragraph_ = false;
  bool exchange_ended_ = false;
  bool in_text_run_ = false;
  bool check_next_ = false;  // the next byte is the check character
  int header_letters_ = 0;   // letters after SOH still to stand alone
  TraceDirection direction_ = TraceDirection::kPcToCnc;
};

// The trace file that ports opened from now on write to; an empty path ends
// tracing. False when the file cannot be created.
bool SetTrace(const std::string& path);
// `port` with every byte it moves traced, when a trace is set; else `port`.
// `name` is the port's name, for the trace's remark on the open.
std::unique_ptr<platform::SerialPort> Traced(std::unique_ptr<platform::SerialPort> port,
                                             const std::string& name);

}  // namespace tessaly
