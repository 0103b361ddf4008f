/*
 * Turns the simulator's option words into a CommandLine and builds the usage text from the same
 * table. Each row of kOptions pairs an option with a handler that checks the value and writes it
 * into the Parser; the fault options append to options.faults. The Parser also carries state
 * needed only during parsing: whether --pty was given, and the exchange that new faults apply to,
 * which makes the order of the fault options matter. ParseCommandLine runs the table over the
 * arguments, then checks the rules that span several options.
 */
#include "sim/command_line.h"

#include <array>
#include <charconv>
#include <limits>
#include <vector>

#include "cli/option_table.h"

namespace tessaly::sim {

namespace {

// Only `command` reaches the caller. The other two fields end with the parsing, so what the
// simulator needs of them has to be copied into `command`, as AddFault does with the exchange.
struct Parser {
  CommandLine command;
  bool pty = false;
  int exchange = kEveryExchange;
};

// Reads decimal text, or hexadecimal after 0x: "0x41" gives 65, but "010" gives 10. Leading
// spaces, a '+' and numbers too large for a long are refused. `out` may have changed even when the
// result is false, so callers use it only after true.
bool ToNumber(std::string_view text, long min, long max, long& out) {
  int base = 10;
  // "0x" alone is too short for this branch; it is read as decimal, stops at the 'x' and is
  // refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  // The number must use up the whole text, so "12x" is refused although its digits can be read.
  return error == std::errc() && end == text.data() + text.size() && !text.empty() && out >= min &&
         out <= max;
}

constexpr long kMaxLong = std::numeric_limits<long>::max();
// A long, to serve as a bound for ToNumber; a value within it fits the casts to int below.
constexpr long kMaxInt = std::numeric_limits<int>::max();

// Changes `block` only on success. Numbers count from 0, so negative ones are refused and the
// whole range is reached by the word "all" alone.
bool ToBlock(std::string_view text, int& block) {
  if (text == "all") {
    block = kEveryBlock;
    return true;
  }
  long value = 0;
  if (!ToNumber(text, 0, kMaxInt, value)) return false;
  block = static_cast<int>(value);
  return true;
}

// "K" or "K,N": a block and a count (`count` keeps its value without ",N").
bool ToBlockAndCount(std::string_view text, int& block, int& count) {
  // Without a comma, `comma` is npos and substr yields the whole text.
  const std::size_t comma = text.find(',');
  if (!ToBlock(text.substr(0, comma), block)) return false;
  if (comma == std::string_view::npos) return true;
  long value = 0;
  // "2,3" gives block 2 and count 3; "2," is refused, because the empty text after the comma is no
  // number.
  if (!ToNumber(text.substr(comma + 1), 0, kMaxInt, value)) return false;
  count = static_cast<int>(value);
  return true;
}

// Each fault is added through here, so that it gets the exchange in force at that moment. With
// --exchange 2 --nak 0 --exchange 0 --refuse 1, the NAK fault belongs to exchange 2 and the
// refusal to every exchange.
void AddFault(Parser& parser, FaultKind kind, int block = kEveryBlock, int count = 1,
              std::uint8_t byte = 0) {
  parser.command.options.faults.push_back(Fault{kind, block, count, byte, parser.exchange});
}

using OptionRow = cli::OptionRow<Parser>;

// The kind is a template argument, so that each instance has the plain signature a table row
// takes.
template <FaultKind kind>
bool PlainFault(Parser& parser, std::string_view) {
  AddFault(parser, kind);
  return true;
}

template <FaultKind kind>
bool BlockFault(Parser& parser, std::string_view value) {
  int block = 0;
  if (!ToBlock(value, block)) return false;
  AddFault(parser, kind, block);
  return true;
}

template <FaultKind kind>
bool ByteFault(Parser& parser, std::string_view value) {
  long byte = 0;
  // The bounds keep the cast to one byte below from losing bits.
  if (!ToNumber(value, 0, 255, byte)) return false;
  AddFault(parser, kind, kEveryBlock, 1, static_cast<std::uint8_t>(byte));
  return true;
}

// default_count stands in when the value has no count: "--nak 3" gives one NAK, "--cut 3" falls
// silent after 0 bytes of block 3. What the count measures depends on the kind: repetitions for a
// NAK, bytes for the others.
template <FaultKind kind, int default_count>
bool CountedFault(Parser& parser, std::string_view value) {
  int block = 0;
  int count = default_count;
  if (!ToBlockAndCount(value, block, count)) return false;
  AddFault(parser, kind, block, count);
  return true;
}

// `member` points to a field of Options. The cast does not check the range, so `min` and `max`
// must fit that field's type. remove_reference is needed because decltype of a .* expression on an
// object yields a reference.
template <auto member, long min, long max>
bool SetNumber(Parser& parser, std::string_view value) {
  long number = 0;
  if (!ToNumber(value, min, max, number)) return false;
  using Target = std::remove_reference_t<decltype(parser.command.options.*member)>;
  parser.command.options.*member = static_cast<Target>(number);
  return true;
}

// A row holds the option, the name of its value (empty when it takes none), the help text and the
// handler, which returns false to refuse a value. Defaults and limits named in the help are plain
// text and must be changed together with the values they describe.
constexpr std::array kOptions = {
    OptionRow{"--store", "DIR", "the controller's program store (created when missing)",
               [](Parser& p, std::string_view v) {
                 p.command.store = v;
                 // An empty directory is refused here, since ParseCommandLine takes an empty store
                 // to mean that --store was not given.
                 return !v.empty();
               }},
    OptionRow{"--device", "PATH", "serve a serial device",
               [](Parser& p, std::string_view v) {
                 p.command.device = v;
                 return !v.empty();
               }},
    OptionRow{"--pty", "", "serve a new pseudo-terminal and print its path (the default)",
               [](Parser& p, std::string_view) {
                 // Not part of the result: an empty device already means a pseudo-terminal. The
                 // flag serves only to detect a clash with --device.
                 p.pty = true;
                 return true;
               }},
    OptionRow{"--baud", "N", "line speed of --device (default 9600)",
               [](Parser& p, std::string_view v) {
                 long baud = 0;
                 if (!ToNumber(v, 1, kMaxInt, baud)) return false;
                 p.command.baud = static_cast<int>(baud);
                 return true;
               }},
    OptionRow{"--log", "FILE", "write every byte both ways to FILE",
               [](Parser& p, std::string_view v) {
                 p.command.log = v;
                 return !v.empty();
               }},
    OptionRow{"--answer-delay", "MS", "pause before answering a request (default 200)",
               SetNumber<&Options::answer_delay_ms, 0, kMaxInt>},
    OptionRow{"--timeout", "MS", "silence of the PC that ends an exchange (default 10000)",
               SetNumber<&Options::timeout_ms, 1, kMaxInt>},
    OptionRow{"--block-size", "N", "data bytes per block sent, 1 to 1020 (default 256)",
               SetNumber<&Options::block_size, 1, static_cast<long>(kMaxBlockData)>},
    OptionRow{"--capacity", "N", "programs the controller can hold (default 100)",
               SetNumber<&Options::program_capacity, 0, kMaxInt>},
    OptionRow{"--memory", "N", "memory of the controller in bytes (default 32000)",
               SetNumber<&Options::memory_capacity, 0, kMaxLong>},
    OptionRow{"--third", "N", "third header value of the directory (default 0)",
               SetNumber<&Options::third_value, 0, 99999999>},
    OptionRow{"--memory-text", "TEXT", "send TEXT as the memory remaining, e.g. -5536",
               [](Parser& p, std::string_view v) {
                 // Taken without a number check, so that texts --memory would refuse, such as a
                 // negative number, can be sent.
                 p.command.options.memory_remaining_text = std::string(v);
                 return true;
               }},
    OptionRow{"--missing", "no-block|no-answer",
               "answer to a request for a missing item (default no-block)",
               [](Parser& p, std::string_view v) {
                 // With other words refused here, the choice below has just two cases left.
                 if (v != "no-block" && v != "no-answer") return false;
                 p.command.options.missing =
                     v == "no-block" ? MissingItem::kNoBlock : MissingItem::kNoAnswer;
                 return true;
               }},
    OptionRow{"--pace", "BAUD", "send at most one byte per 10 bit times at BAUD",
               SetNumber<&Options::pace_baud, 1, kMaxInt>},
    OptionRow{"--pace-in", "BAUD", "take the PC's bytes at most one per 10 bit times at BAUD",
               SetNumber<&Options::pace_in_baud, 1, kMaxInt>},
    OptionRow{"--exchange", "N",
               "faults after this apply to the N-th exchange only (0: every exchange)",
               [](Parser& p, std::string_view v) {
                 long exchange = 0;
                 if (!ToNumber(v, 0, kMaxInt, exchange)) return false;
                 // Adds no fault itself. Faults already in the list keep the exchange they were
                 // given; 0 lifts the restriction for those that follow.
                 p.exchange = static_cast<int>(exchange);
                 return true;
               }},
    OptionRow{"--ignore-enq", "", "never answer the PC's bid", PlainFault<FaultKind::kIgnoreEnq>},
    OptionRow{"--nak", "K[,N]", "answer block K with NAK DEL N times (default 1)",
               CountedFault<FaultKind::kNakBlock, 1>},
    OptionRow{"--refuse", "K", "answer block K with DLE EOT", BlockFault<FaultKind::kRefuseBlock>},
    OptionRow{"--wrong-digit", "K", "acknowledge block K with the wrong digit",
               BlockFault<FaultKind::kWrongDigit>},
    OptionRow{"--silent-on", "K", "fall silent instead of replying to block K",
               BlockFault<FaultKind::kSilentOnBlock>},
    OptionRow{"--no-answer", "", "never start an answer to a request",
               PlainFault<FaultKind::kNoAnswer>},
    OptionRow{"--no-block", "", "end every answer without a block",
               PlainFault<FaultKind::kNoBlock>},
    OptionRow{"--no-del-after-enq", "", "send no DEL after the controller's ENQ",
               PlainFault<FaultKind::kNoDelAfterEnq>},
    OptionRow{"--after-enq", "BYTE", "send BYTE instead of DEL after the controller's ENQ",
               ByteFault<FaultKind::kByteAfterEnq>},
    OptionRow{"--cut", "K,M", "fall silent inside sent block K after M of its bytes",
               CountedFault<FaultKind::kSilentInsideBlock, 0>},
    OptionRow{"--eot-cut", "K,M", "end the answer with EOT DEL inside sent block K after M bytes",
               CountedFault<FaultKind::kEotInsideBlock, 0>},
    OptionRow{"--run-on", "K,N", "follow the data of sent block K with N more bytes and no ETX",
               CountedFault<FaultKind::kRunOnBlock, 0>},
    OptionRow{"--no-check", "K", "fall silent before the check character of sent block K",
               BlockFault<FaultKind::kSilentBeforeCheck>},
    OptionRow{"--bad-check", "K", "send a wrong check character on block K",
               BlockFault<FaultKind::kWrongCheck>},
    OptionRow{"--etb", "K", "end sent block K with ETB instead of ETX",
               BlockFault<FaultKind::kEtbEnding>},
    OptionRow{"--after-eot", "BYTE", "send BYTE instead of DEL after the controller's EOT",
               ByteFault<FaultKind::kByteAfterEot>},
    OptionRow{"--schedule", "FILE",
               "copy FILE to DIR/schedule.dat, the job schedule handed out",
               [](Parser& p, std::string_view v) {
                 // Only the path is noted; nothing is copied while parsing.
                 p.command.options.schedule_file = std::string(v);
                 return !v.empty();
               }},
    OptionRow{"--crlf", "", "send every LF of an answer as CR LF",
               PlainFault<FaultKind::kCrLfLines>},
    OptionRow{"--short", "N", "cut every answer to its first N bytes",
               [](Parser& p, std::string_view v) {
                 long count = 0;
                 if (!ToNumber(v, 0, kMaxInt, count)) return false;
                 // The count carries the number of bytes to keep. The limit concerns the answer as
                 // a whole, hence no single block; 0 is accepted.
                 AddFault(p, FaultKind::kShortAnswer, kEveryBlock, static_cast<int>(count));
                 return true;
               }},
    OptionRow{"--help", "", "show this text",
               [](Parser& p, std::string_view) {
                 p.command.help = true;
                 return true;
               },
               "-h", true},
};

ParsedCommandLine Failure(std::string error) {
  return ParsedCommandLine{std::nullopt, std::move(error)};
}

// The table bound to one parser.
std::vector<cli::OptionSpec> BoundOptions(Parser& parser) { return cli::Bind<Parser>(kOptions, parser); }

}  // namespace

// The first problem found is the one returned, and a parse error comes before a request for help.
ParsedCommandLine ParseCommandLine(std::span<const std::string> args) {
  Parser parser;
  const cli::ParseResult parsed = cli::Parse(BoundOptions(parser), args, cli::Words::kNone);
  if (!parsed.error.empty()) return Failure(parsed.error);
  // Comes before the check for --store, so that --help works on its own.
  if (parser.command.help) return ParsedCommandLine{parser.command, {}};
  if (parser.command.store.empty()) return Failure("--store DIR is required");
  // Checked after parsing, so the clash is found whichever of the two options came first.
  if (parser.pty && !parser.command.device.empty()) {
    return Failure("--device and --pty exclude each other");
  }
  return ParsedCommandLine{parser.command, {}};
}

std::string_view UsageText() {
  // Built on the first call and kept until the program ends, so the returned view stays valid. The
  // language runs this initialisation once, even when several threads call.
  static const std::string text = [] {
    std::string usage =
        "usage: cncsim --store DIR [--device PATH | --pty] [--log FILE] [options...]\n"
        "Plays the CNC controller's side of the serial link. K is a block number\n"
        "(0 = the first block of the exchange in that direction) or 'all'.\n"
        "BYTE is a number, e.g. 0x41.\n"
        "Each mail received is kept as DIR/mail/0001.txt, 0002.txt, ... (one file\n"
        "per mail, its bytes as received).\n"
        "A request for the job schedule gets the bytes of DIR/schedule.dat as they are:\n"
        "SCHEDULE.DAT text with LF line ends, as the PC sends it (e.g. SNJ0042, ST0, ...,\n"
        "CD04/09/97%JN1, PNO0042, ..., JS0%). Each schedule received replaces it.\n\n";
    // Binding needs a Parser for the handlers to write to; only the texts of the rows matter here.
    Parser unused;
    return usage + cli::OptionLines(BoundOptions(unused), 31);
  }();
  return text;
}

}  // namespace tessaly::sim
