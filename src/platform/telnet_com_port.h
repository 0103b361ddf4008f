// The Telnet side of an RFC 2217 connection: the data bytes with IAC
// doubled, the option negotiation, and the COM-PORT commands that set the
// server's line and the answers it sends back. Pure byte work; the socket is
// the network port's.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace tessaly::platform {

namespace telnet {
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPort = 44;
// COM-PORT commands from the client; the server answers each with 100 more.
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kServerOffset = 100;
}  // namespace telnet

// What the client offers as the connection opens: to send the COM-PORT
// option, and eight-bit data both ways without go-aheads.
std::vector<std::uint8_t> TelnetGreeting();

// `data` as it goes on the wire: every 0xFF doubled.
void AppendEscaped(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

// The four commands that set `settings` on the server's port.
std::vector<std::uint8_t> LineSettingsCommands(const LineSettings& settings);

// The data bytes a server sent, as a reason may show them: printable ASCII,
// each run of anything else (line ends, controls, eight-bit bytes) one
// space, trimmed; longer than kMostServerWords, cut with "...". A server
// that turns a client away says why so (ser2net: "Port already in use").
inline constexpr std::size_t kMostServerWords = 120;
std::string ServerWords(std::span<const std::uint8_t> data);

// Reads the server's stream: data bytes out, Telnet commands taken out and
// answered, the answers to the line commands kept. What it holds stays
// small whatever the server sends: a sub-negotiation longer than any answer
// is dropped, and each option is answered once.
class TelnetDecoder {
 public:
  // The longest sub-negotiation kept; the COM-PORT answers take a few bytes.
  static constexpr std::size_t kMaxSubNegotiation = 64;

  // Data bytes go to `data`; what the server's negotiation needs as reply
  // goes to `reply`.
  void Decode(std::span<const std::uint8_t> in, std::deque<std::uint8_t>& data,
              std::vector<std::uint8_t>& reply);
  // As Decode, with the data bytes dropped (what a purge or a wait for
  // answers reads).
  void Skim(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& reply);
  // Bytes held of a sub-negotiation under way, never above kMaxSubNegotiation.
  std::size_t SubNegotiationHeld() const { return sub_.size(); }

  // Forgets the answers to the line commands, before they are sent again.
  void ForgetAnswers() { answers_ = {}; }
  // True when the server answered all four line commands.
  bool AllAnswered() const;
  // True when every answer agrees with `settings`.
  bool AnswersAgree(const LineSettings& settings) const;

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };
  // Data bytes go to `data` unless it is null.
  void Run(std::span<const std::uint8_t> in, std::deque<std::uint8_t>* data,
           std::vector<std::uint8_t>& reply);
  void KeepSubByte(std::uint8_t byte);
  void Command(std::uint8_t byte);
  void Negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& reply);
  void SubNegotiation();

  State state_ = State::kData;
  std::uint8_t verb_ = 0;
  std::vector<std::uint8_t> sub_;
  bool sub_too_long_ = false;  // the rest of it is ignored up to IAC SE
  // Options the server was answered on, so that negotiation never loops.
  std::array<bool, 256> answered_do_{};
  std::array<bool, 256> answered_will_{};
  std::array<std::optional<std::vector<std::uint8_t>>, 5> answers_{};  // by command
};

}  // namespace tessaly::platform
