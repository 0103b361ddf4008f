/*
 * Turns the words of a remote command line into a request ready to publish, or into one line that
 * says why it cannot be. ParseRemote lets the option table fill the request, checks the connection
 * options, then builds the JSON payload from the op and its fields and runs that text through the
 * service's own command parser. The field helpers report a bad value by throwing Refused, which
 * ParseRemote catches and returns as error text. One function builds the option table for both
 * parsing and usage text, so the two agree.
 */
#include "remote_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "cli/option_table.h"
#include "service/command.h"
#include "service/machine_config.h"
#include "service/names.h"

namespace tessaly::host {

namespace {

using nlohmann::ordered_json;

// How a field's text on the command line becomes its value in the payload.
enum class Kind {
  kText,        // as it is
  kTextOrFile,  // as it is, or @FILE: the file's bytes
  kPrograms,    // "all", or names separated by commas
  kFlag,        // yes or no (true or false)
  // A signed decimal that fits 64 bits; a leading + is refused, since from_chars accepts only a
  // minus sign.
  kInteger,
  kJson,  // JSON text, or @FILE holding it
};

struct FieldSpec {
  std::string_view name;
  Kind kind;
};

// The names accepted before "=", whatever the op; nothing here ties a field to an op. The kind
// decides the JSON type: job=5 becomes the number 5, revision=5 the string "5".
constexpr std::array<FieldSpec, 14> kFields = {{
    {"program", Kind::kText},
    {"text", Kind::kTextOrFile},
    {"revision", Kind::kText},
    {"programs", Kind::kPrograms},
    {"replace", Kind::kFlag},
    {"include_text", Kind::kFlag},
    {"number", Kind::kInteger},
    {"job", Kind::kInteger},
    {"entries", Kind::kJson},
    {"send", Kind::kFlag},
    {"from", Kind::kText},
    {"to", Kind::kText},
    {"subject", Kind::kText},
    {"message", Kind::kTextOrFile},
}};

// The one op whose export takes an argument on the command line: the
// program to send, as the local host takes it.
constexpr std::string_view kSendOp = "SendProgramAndSetup";
// Must also be a name in kFields, or a bare argument would be refused as an unknown field.
constexpr std::string_view kSendArgument = "program";

const FieldSpec* FindField(std::string_view name) {
  const auto found = std::ranges::find(kFields, name, &FieldSpec::name);
  return found == kFields.end() ? nullptr : &*found;
}

// Thrown by the helpers below and caught in ParseRemote, which puts the op's name in front of
// `why`.
struct Refused {
  std::string why;
};

std::string FileText(std::string_view field, std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that does not open leaves the fail bit set without the eof bit, and is refused here. An
  // empty file passes and gives an empty text.
  if (!in.good() && !in.eof()) {
    throw Refused{std::string(field) + "=@" + std::string(path) + ": the file cannot be read"};
  }
  return text;
}

std::string TextOrFile(std::string_view field, std::string_view value) {
  // Only the first @ is taken off, so a literal text that begins with @ has to come from a file.
  return value.starts_with('@') ? FileText(field, value.substr(1)) : std::string(value);
}

// "A,B" gives ["A","B"]. Empty parts are kept: "A,,B" gives three names, the middle one empty, and
// an empty value gives one empty name.
ordered_json Programs(std::string_view value) {
  if (value == "all") return "all";
  ordered_json names = ordered_json::array();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    // For the last name `comma` is npos; the huge length that results is cut by substr to what is
    // left of the value.
    names.push_back(std::string(value.substr(start, comma - start)));
    if (comma == std::string_view::npos) return names;
    start = comma + 1;
  }
}

ordered_json Value(const FieldSpec& field, std::string_view value) {
  const std::string given = std::string(field.name) + "=" + std::string(value);
  switch (field.kind) {
    case Kind::kText:
      return std::string(value);
    case Kind::kTextOrFile:
      return TextOrFile(field.name, value);
    case Kind::kPrograms:
      return Programs(value);
    case Kind::kFlag:
      if (value == "yes" || value == "true") return true;
      if (value == "no" || value == "false") return false;
      throw Refused{given + ": give yes or no"};
    case Kind::kInteger: {
      std::int64_t number = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      // `end` must reach the end of the text, so "12x" is refused although 12 was read; a number
      // too large for 64 bits comes back as an error.
      if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
        throw Refused{given + ": not a number"};
      }
      return number;
    }
    case Kind::kJson: {
      const std::string text = TextOrFile(field.name, value);
      // With exceptions turned off, bad JSON comes back as a discarded value, which has to be
      // tested before use.
      const ordered_json parsed = ordered_json::parse(text, nullptr, false);
      if (parsed.is_discarded()) throw Refused{std::string(field.name) + ": not JSON"};
      return parsed;
    }
  }
  return nullptr;
}

// {"id","op",...fields in the order given}.
std::string Payload(const std::string& id, const std::string& op,
                    std::span<const std::string> words) {
  // kFields holds neither "id" nor "op", so no FIELD=VALUE word can replace these two.
  ordered_json payload = {{"id", id}, {"op", op}};
  std::set<std::string> given;
  for (const std::string& word : words) {
    // Only the first = separates: message=a=b sets message to "a=b".
    const std::size_t equals = word.find('=');
    const bool argument = equals == std::string::npos;
    // A bare word is accepted for kSendOp alone: SendProgramAndSetup O0042 revision=v2 yields
    // program "O0042" and revision "v2".
    if (argument && op != kSendOp) throw Refused{word + ": give each field as FIELD=VALUE"};
    const std::string name = argument ? std::string(kSendArgument) : word.substr(0, equals);
    const std::string_view value = argument ? std::string_view(word)
                                            : std::string_view(word).substr(equals + 1);
    const FieldSpec* field = FindField(name);
    if (field == nullptr) throw Refused{"unknown field " + service::Quoted(name)};
    // Assigning to the payload would silently replace an earlier value, so repeats stop here. A
    // bare word counts as "program", so O0042 together with program=O0043 is refused too.
    if (!given.insert(name).second) throw Refused{service::Quoted(name) + " is given twice"};
    payload[name] = Value(*field, value);
  }
  // Bytes from a file or the command line may not be UTF-8; dump would throw on them by default,
  // and with `replace` writes U+FFFD instead. The indent of -1 keeps the payload on one line.
  return payload.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The whole text must be a number above 0. `seconds` may already be overwritten when this returns
// false ("0" stores 0), so use it only after true.
bool ToSeconds(std::string_view text, std::int64_t& seconds) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() && seconds > 0;
}

// The password file's path stays out of the request; CheckConnection puts only the password read
// from it there.
struct RemoteParser {
  RemoteRequest request;
  std::string password_file;
};

// The setters keep references into `p`, so it must outlive the returned table. Text setters return
// false for an empty value, as an empty string in the request stands for an option not given.
std::vector<cli::OptionSpec> Options(RemoteParser& p) {
  const auto text = [](std::string& target) {
    return [&target](std::string_view v) {
      target = std::string(v);
      return !v.empty();
    };
  };
  RemoteRequest& r = p.request;
  return {
      {"--broker", "URL", "the broker: mqtt://HOST[:PORT], mqtts://HOST[:PORT]", text(r.url)},
      {"--prefix", "P", "the topic prefix, e.g. plant1/dnc", text(r.prefix)},
      {"--machine", "NAME", "the machine: its topics are P/NAME/...", text(r.machine)},
      {"--username", "U", "log in to the broker as U", text(r.username)},
      {"--password-file", "FILE", "U's password, the file's first line", text(p.password_file)},
      {"--cafile", "FILE", "mqtts://: its CA certificate (default: the system's)",
       text(r.cafile)},
      {"--id", "ID", "the command's id (default: a fresh one)",
       text(r.id)},
      {"--timeout", "S", "wait S seconds at most for the result (default 600)",
       [&r](std::string_view v) { return ToSeconds(v, r.timeout_s); }},
      {"--json", "", "the result as received, one line on standard output",
       [&r](std::string_view) { return r.json = true; }},
      {"--help", "", "show this text", [&r](std::string_view) { return r.help = true; }, "-h",
       true},
  };
}

// Nothing when the broker, prefix, machine and login are sound; else why not.
std::optional<std::string> CheckConnection(RemoteParser& p) {
  // The first problem found is the one reported. On the way, the parsed broker address and the
  // password are stored in the request.
  RemoteRequest& r = p.request;
  if (r.url.empty() || r.prefix.empty() || r.machine.empty()) {
    return "give --broker URL, --prefix P and --machine NAME";
  }
  std::string why;
  const std::optional<service::BrokerUrl> broker = service::ParseBrokerUrl(r.url, why);
  if (!broker) return "--broker " + r.url + ": " + why;
  r.broker = *broker;
  if (const auto problem = service::TopicPrefixProblem(r.prefix)) return "--prefix: " + *problem;
  if (const auto problem = service::MachineNameProblem(r.machine)) return "--machine: " + *problem;
  // A user name without a password file is accepted; a password file without a user name is not.
  if (p.password_file.empty()) return std::nullopt;
  if (r.username.empty()) return "--password-file needs --username";
  std::optional<service::Secret> password = service::ReadPasswordFile(p.password_file, why);
  if (!password) return "--password-file: " + why;
  r.password = std::move(*password);
  return std::nullopt;
}

}  // namespace

std::string FreshCommandId() {
  std::random_device random;
  // Two 32-bit draws fill the 64 bits. The format pads with zeros, so the value 0x2a gives
  // "r-000000000000002a": 18 characters and the terminator, within the 24 bytes.
  const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
  char text[24];
  std::snprintf(text, sizeof text, "r-%016llx", static_cast<unsigned long long>(bits));
  return text;
}

ParsedRemote ParseRemote(std::span<const std::string> args, std::string fresh_id) {
  RemoteParser parser;
  const cli::ParseResult parsed = cli::Parse(Options(parser), args, cli::Words::kAfterOptions);
  if (!parsed.error.empty()) return {std::nullopt, parsed.error};
  RemoteRequest& request = parser.request;
  // Help returns before the other checks, so --help needs no broker, machine or op.
  if (request.help) return {std::move(request), ""};
  if (auto why = CheckConnection(parser)) return {std::nullopt, *why};
  if (parsed.words.empty()) return {std::nullopt, "no op given (see --help)"};
  // The id must be settled before Payload runs, since it is written into the payload.
  if (request.id.empty()) request.id = std::move(fresh_id);
  request.op = parsed.words.front();
  try {
    request.payload =
        Payload(request.id, request.op, std::span(parsed.words).subspan(1));
  } catch (const Refused& refused) {
    return {std::nullopt, request.op + ": " + refused.why};
  }
  // Refused here for the reason the service would give.
  const service::ParsedCommand command = service::ParseCommand(request.payload);
  // Payload checks neither the op's name nor whether its fields suit it, so this is the last test
  // before the request is handed out.
  if (!command.command) return {std::nullopt, request.op + ": " + command.reason};
  return {std::move(request), ""};
}

std::string RemoteUsageText() {
  // Options needs a parser to bind its setters to; none of them is called here. The ops below are
  // written by hand, so a change to kFields or to an op needs its line changed too.
  RemoteParser unused;
  return "usage: tessaly-dnc remote --broker URL --prefix P --machine NAME [options...]\n"
         "                          OP [FIELD=VALUE...]\n"
         "Publishes the command OP on P/NAME/cmd, shows its progress and messages, and\n"
         "exits with the status the terminal host gives for the same outcome.\n\n"
         "options:\n" +
         cli::OptionLines(Options(unused), 24) +
         "\nops and their fields (as in the command payload):\n"
         "  SendProgramAndSetup PROGRAM [text=@FILE | revision=REV]   text: the program,\n"
         "      written first; revision: the program library's version (released, a tag,\n"
         "      a commit id) written first\n"
         "  ReceiveDirectory\n"
         "  ReceiveProgramAndSetup programs=all|A,B,... replace=yes|no [include_text=yes]\n"
         "  DeleteSingleProgramAndSetup number=N\n"
         "  DeleteMutiProgramsAndSetup programs=A,B,...\n"
         "  SendJobSchedule job=N\n"
         "  ReceiveJobSchedule replace=yes|no\n"
         "  WriteJobSchedule job=N entries=JSON|@FILE [send=yes]\n"
         "  Mail from=TEXT to=TEXT subject=TEXT message=TEXT|@FILE\n"
         "  Release program=NAME [message=TEXT|@FILE] [text=@FILE]\n"
         "  CompareProgram programs=all|A,B,...\n"
         "A value @FILE is the file's content (text, message, entries).\n\n"
         "exit status:\n"
         "  0    completed\n"
         "  2    a usage error, or a command the service would refuse\n"
         "  3    failed (the last message is repeated on standard error), or refused\n"
         "  4    cancelled: a cancel, or a question the command did not answer\n"
         "  5    the broker could not be reached or refused the login (nothing sent)\n"
         "  6    no result within --timeout (the command was sent: it may still run;\n"
         "       the same --id never runs twice), or no state of the machine on the\n"
         "       broker within 5 s: its service never connected there\n"
         "  130  stopped by SIGINT (Ctrl-C), 143 by SIGTERM: the command was cancelled\n";
}

}  // namespace tessaly::host
