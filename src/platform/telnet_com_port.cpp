/*
 * Builds the bytes a client sends to set a remote serial line, and takes the server's stream apart
 * one byte at a time. Decode and Skim share one state machine whose state outlives each call, so a
 * command split between two reads is still recognised. Negotiation requests add to the caller's
 * reply buffer, while answers to line commands are stored for AllAnswered and AnswersAgree. Before
 * settings are sent again the stored answers must be forgotten, or old ones count as new.
 */
#include "platform/telnet_com_port.h"

namespace tessaly::platform {

namespace {

using namespace telnet;

std::uint8_t ParityCode(Parity parity) {
  switch (parity) {
    case Parity::kOdd:
      return 2;
    case Parity::kEven:
      return 3;
    case Parity::kNone:
      break;
  }
  return 1;
}

// The value each line command carries for `settings`.
std::vector<std::uint8_t> CommandValue(std::uint8_t command, const LineSettings& settings) {
  switch (command) {
    case kSetBaudRate: {
      const auto baud = static_cast<std::uint32_t>(settings.baud);
      // Most significant byte first, whatever the host's byte order: 9600 is 0x2580 and gives 0,
      // 0, 37, 128.
      return {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
              static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
    }
    case kSetDataSize:
      return {static_cast<std::uint8_t>(settings.byte_size)};
    case kSetParity:
      return {ParityCode(settings.parity)};
    default:
      return {static_cast<std::uint8_t>(settings.stop_bits == 2 ? 2 : 1)};
  }
}

constexpr std::array<std::uint8_t, 4> kLineCommands = {kSetBaudRate, kSetDataSize, kSetParity,
                                                       kSetStopSize};

// The options this client takes up when the server asks: it sends
// COM-PORT commands, and wants eight-bit data without go-aheads.
bool WeWill(std::uint8_t option) {
  return option == kComPort || option == kBinary || option == kSuppressGoAhead;
}
bool WeWant(std::uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }

}  // namespace

// These offers must match WeWill and WeWant: Negotiate stays silent on a server's consent to those
// options, and would refuse one offered here but absent there.
std::vector<std::uint8_t> TelnetGreeting() {
  return {kIac, kWill, kComPort,         kIac, kWill, kBinary, kIac, kDo,
          kBinary, kIac, kWill, kSuppressGoAhead, kIac, kDo, kSuppressGoAhead};
}

void AppendEscaped(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
  for (const std::uint8_t byte : data) {
    out.push_back(byte);
    if (byte == kIac) out.push_back(kIac);
  }
}

std::vector<std::uint8_t> LineSettingsCommands(const LineSettings& settings) {
  std::vector<std::uint8_t> out;
  for (const std::uint8_t command : kLineCommands) {
    out.insert(out.end(), {kIac, kSb, kComPort, command});
    // Only the value is escaped, since the framing IACs must stay single. A rate of 65280 has the
    // bytes 0, 0, 255, 0 and goes out as 0, 0, 255, 255, 0.
    AppendEscaped(CommandValue(command, settings), out);
    out.insert(out.end(), {kIac, kSe});
  }
  return out;
}

std::string ServerWords(std::span<const std::uint8_t> data) {
  std::string words;
  bool gap = false;
  for (const std::uint8_t byte : data) {
    if (byte <= ' ' || byte > '~') {
      // A gap is only remembered here and written before the next printable byte, so neither
      // leading nor trailing runs leave a space.
      gap = !words.empty();
      continue;
    }
    const std::size_t space = gap ? 1 : 0;
    // The limit counts the pending space but not the dots: with 119 characters held and a gap, the
    // next byte would make 121, so the text is cut there.
    if (words.size() + space + 1 > kMostServerWords) return words + "...";
    if (gap) words += ' ';
    gap = false;
    words += static_cast<char>(byte);
  }
  return words;
}

void TelnetDecoder::Decode(std::span<const std::uint8_t> in, std::deque<std::uint8_t>& data,
                           std::vector<std::uint8_t>& reply) {
  Run(in, &data, reply);
}

void TelnetDecoder::Skim(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& reply) {
  Run(in, nullptr, reply);
}

void TelnetDecoder::Run(std::span<const std::uint8_t> in, std::deque<std::uint8_t>* data,
                        std::vector<std::uint8_t>& reply) {
  for (const std::uint8_t byte : in) {
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kIac;
        } else if (data != nullptr) {
          data->push_back(byte);
        }
        break;
      case State::kIac:
        if (byte == kIac) {
          if (data != nullptr) data->push_back(byte);
          state_ = State::kData;
        } else {
          Command(byte);
        }
        break;
      case State::kOption:
        Negotiate(verb_, byte, reply);
        state_ = State::kData;
        break;
      case State::kSub:
        if (byte == kIac) {
          state_ = State::kSubIac;
        } else {
          KeepSubByte(byte);
        }
        break;
      case State::kSubIac:
        if (byte == kIac) {
          KeepSubByte(byte);
          state_ = State::kSub;
        } else {
          // SE ends it; anything else is a broken sub-negotiation, dropped.
          if (byte == kSe && !sub_too_long_) SubNegotiation();
          sub_.clear();
          state_ = State::kData;
        }
        break;
    }
  }
}

void TelnetDecoder::KeepSubByte(std::uint8_t byte) {
  if (sub_.size() < kMaxSubNegotiation) {
    sub_.push_back(byte);
  } else {
    // Without this mark the first 64 bytes of an overlong sub-negotiation would pass for a
    // complete answer at its end.
    sub_too_long_ = true;
  }
}

// The byte after IAC: a negotiation verb, the start of a sub-negotiation, or
// a command without an option (NOP, GA, ...) that means nothing here.
void TelnetDecoder::Command(std::uint8_t byte) {
  // Relies on the four verbs having adjacent codes, 251 to 254.
  if (byte >= kWill && byte <= kDont) {
    verb_ = byte;
    state_ = State::kOption;
  } else if (byte == kSb) {
    sub_.clear();
    sub_too_long_ = false;
    state_ = State::kSub;
  } else {
    state_ = State::kData;
  }
}

void TelnetDecoder::Negotiate(std::uint8_t verb, std::uint8_t option,
                              std::vector<std::uint8_t>& reply) {
  const bool asks_us = verb == kDo || verb == kDont;
  // DO and DONT share one table, WILL and WONT the other, so only the first request of each pair
  // for an option is considered.
  bool& answered = asks_us ? answered_do_[option] : answered_will_[option];
  if (answered) return;
  answered = true;
  // What we offered in the greeting needs no second word; the rest is
  // answered once, yes for the options we use, no for every other.
  if (asks_us && verb == kDo && WeWill(option)) return;
  if (!asks_us && verb == kWill && WeWant(option)) return;
  // A refusal leaves the option off, which needs no reply.
  if (verb == kDont || verb == kWont) return;
  // DO for option 1 is answered 255, 252, 1, and WILL for it 255, 254, 1.
  reply.insert(reply.end(), {kIac, asks_us ? kWont : kDont, option});
}

void TelnetDecoder::SubNegotiation() {
  if (sub_.size() < 2 || sub_[0] != kComPort) return;
  const std::uint8_t command = sub_[1];
  // Codes 101 to 104 become indexes 1 to 4, which keeps the access inside the five entries. A
  // later answer replaces an earlier one.
  if (command > kServerOffset && command <= kServerOffset + kSetStopSize) {
    answers_[command - kServerOffset] = std::vector<std::uint8_t>(sub_.begin() + 2, sub_.end());
  }
}

bool TelnetDecoder::AllAnswered() const {
  for (const std::uint8_t command : kLineCommands) {
    if (!answers_[command]) return false;
  }
  return true;
}

bool TelnetDecoder::AnswersAgree(const LineSettings& settings) const {
  for (const std::uint8_t command : kLineCommands) {
    // A command still unanswered is passed over, so this holds with no answers at all; AllAnswered
    // tells whether the check is complete.
    if (answers_[command] && *answers_[command] != CommandValue(command, settings)) return false;
  }
  return true;
}

}  // namespace tessaly::platform
