/*
 * Prints a machine's journal as text blocks or as JSON lines. RunJournal parses the words, settles
 * on one journal path from the work directory or the machine file, checks that a file is there,
 * opens it and fetches the entries before it writes the first one. Each entry then goes through
 * WriteText or WriteJson, and both cope with an entry that has no result because its command has
 * not ended. Ids, names, paths and messages pass through Printable on their way to the text
 * listing, while the JSON form relies on the escaping of dump.
 */
#include "journal_listing.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "cli/option_table.h"
#include "console_text.h"
#include "service/journal.h"
#include "service/machine_config.h"
#include "service/payloads.h"

namespace tessaly::host {

namespace {

using nlohmann::ordered_json;
using service::JournalEntry;

constexpr int kListed = 0;
constexpr int kNoJournal = 1;
constexpr int kUsage = 2;
constexpr std::string_view kJournalFile = "journal.sqlite";
// Enough of a digest to tell files apart at a glance; --json has it whole.
constexpr std::size_t kShownDigest = 12;

// An empty string stands for an option that was not given; RunJournal tests for that instead of
// keeping separate flags.
struct JournalOptions {
  std::string work_dir;
  std::string machine_file;
  std::string since;
  bool json = false;
  bool help = false;
};

// The handlers hold a reference to `options`, so it must outlive the returned vector. A handler
// that returns false refuses its value, as for an empty DIR or FILE.
std::vector<cli::OptionSpec> Options(JournalOptions& options) {
  return {
      {"--work-dir", "DIR", "the machine's work directory, which holds journal.sqlite",
       [&options](std::string_view v) {
         options.work_dir = std::string(v);
         return !v.empty();
       }},
      {"--machine", "FILE", "the machine's TOML file: its work_dir and [journal] path",
       [&options](std::string_view v) {
         options.machine_file = std::string(v);
         return !v.empty();
       }},
      {"--since", "TIME", "received at TIME or later: 2026-12-26T10:00:00Z, 2026-12-26",
       [&options](std::string_view v) {
         options.since = std::string(v);
         return true;
       }},
      {"--json", "", "one JSON object per line, every field of the row",
       [&options](std::string_view) { return options.json = true; }},
      {"--help", "", "show this text", [&options](std::string_view) { return options.help = true; },
       "-h", true},
  };
}

// Both "/srv/dnc" and "/srv/dnc/" give "/srv/dnc/journal.sqlite". An empty work_dir would give
// "/journal.sqlite" at the root, so callers pass a non-empty one.
std::string DefaultJournal(std::string work_dir) {
  if (!work_dir.ends_with('/')) work_dir += '/';
  return work_dir.append(kJournalFile);
}

// The dash fills the column, so the fields after it keep their position in the line.
std::string TimeOrDash(const std::optional<service::UtcSeconds>& time) {
  return time ? service::IsoUtc(*time) : "-";
}

// "received  ended  id  op  outcome: reason", then a line per message and
// per program.
void WriteText(const JournalEntry& entry, std::ostream& out) {
  const auto& result = entry.result;
  // Without a result, the start time is all there is to go by: it tells a command that began from
  // one still waiting, but not whether the service stopped meanwhile, hence the words in brackets.
  std::string outcome = result ? std::string(OutcomeName(result->outcome))
                               : (entry.started ? "running (or stopped)" : "waiting (or stopped)");
  if (result && !result->reason.empty()) outcome += ": " + result->reason;
  out << service::IsoUtc(entry.received) << "  "
      << TimeOrDash(result ? result->ended : std::nullopt) << "  " << Printable(entry.id) << "  "
      << Printable(entry.op) << "  " << Printable(outcome) << '\n';
  if (!result) return;
  for (const service::ResultMessage& message : result->messages) {
    out << "    ! " << Printable(message.text);
    // A negative code means the message has none to show; 0 is a code and is printed.
    if (message.code >= 0) out << " (" << message.code << ")";
    out << '\n';
  }
  for (const service::ProgramResult& program : result->programs) {
    out << "    " << Printable(program.name) << "  " << OutcomeName(program.outcome);
    // Size and path are both shown only when there is a path, so a program without a file does not
    // appear as "0 bytes".
    if (!program.path.empty()) out << "  " << program.bytes << " bytes";
    // substr cuts at the end of a shorter digest, so an incomplete one is shown whole.
    if (!program.sha256.empty()) out << "  sha256 " << program.sha256.substr(0, kShownDigest);
    if (!program.path.empty()) out << "  " << Printable(program.path);
    out << '\n';
  }
}

// {"id","op","command","received","started","ended","outcome","reason",
//  "messages","programs"}: the result's fields as its payload has them,
// null while the command has not ended.
void WriteJson(const JournalEntry& entry, std::ostream& out) {
  // ordered_json keeps the keys in this order, and the later assignments replace values in place,
  // so a line has the same ten keys in the same order with or without a result.
  ordered_json row = {{"id", entry.id},
                      {"op", entry.op},
                      {"command", entry.command},
                      {"received", service::IsoUtc(entry.received)},
                      {"started", entry.started ? ordered_json(service::IsoUtc(*entry.started))
                                                : ordered_json(nullptr)},
                      {"ended", nullptr},
                      {"outcome", nullptr},
                      {"reason", ""},
                      {"messages", ordered_json::array()},
                      {"programs", ordered_json::array()}};
  if (entry.result) {
    // Going through the result's own payload keeps these fields in the same form as there, instead
    // of formatting them a second time here.
    const ordered_json result = ordered_json::parse(service::ResultPayload(*entry.result));
    // `result` is const, so result[key] needs the key to exist: a key added to this list must also
    // be one that ResultPayload writes.
    for (const char* key : {"started", "ended", "outcome", "reason", "messages", "programs"}) {
      row[key] = result[key];
    }
  }
  // Indent -1 keeps the object on one line. With `replace`, bytes that are not UTF-8 become the
  // replacement character; the default handler would throw and end the listing there.
  out << row.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

// The journal's path the options name; nothing after saying why not.
std::optional<std::string> JournalPath(const JournalOptions& options, std::ostream& err) {
  // RunJournal has made sure that exactly one of the two is set, so without a machine file
  // work_dir is not empty.
  if (options.machine_file.empty()) return DefaultJournal(options.work_dir);
  const service::LoadedConfig<std::string> loaded = service::LoadJournalPath(options.machine_file);
  if (!loaded.config) err << loaded.error << '\n';
  return loaded.config;
}

int Usage(std::ostream& err, const std::string& why) {
  err << "tessaly-dnc journal: " << why << "\ntry: tessaly-dnc journal --help\n";
  return kUsage;
}

}  // namespace

std::string JournalUsageText() {
  // Options needs an object to bind its handlers to; only the names and help texts are used, so no
  // handler runs.
  JournalOptions unused;
  return "usage: tessaly-dnc journal (--work-dir DIR | --machine FILE) [--since TIME] [--json]\n"
         "Lists the commands the machine's service journaled, in the order received: when\n"
         "each was received and ended, its id, op and outcome, then its messages and\n"
         "programs.\n\n"
         "options:\n" +
         cli::OptionLines(Options(unused), 18) +
         "\nexit status: 0 listed, 1 no journal there or it cannot be read, 2 a usage error\n";
}

int RunJournal(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  JournalOptions options;
  const cli::ParseResult parsed = cli::Parse(Options(options), args, cli::Words::kNone);
  if (!parsed.error.empty()) return Usage(err, parsed.error);
  if (options.help) {
    out << JournalUsageText();
    return kListed;
  }
  // Equal means both or neither were given, and both cases are refused: with two sources it would
  // be unclear which journal is meant.
  if (options.work_dir.empty() == options.machine_file.empty()) {
    return Usage(err, "give the machine's --work-dir DIR or its --machine FILE (one of them)");
  }
  service::UtcSeconds since = 0;
  // An empty --since counts as not given and leaves the bound at 0.
  if (!options.since.empty()) {
    const std::optional<service::UtcSeconds> time = service::ParseIsoUtc(options.since);
    if (!time) {
      return Usage(err, "--since " + Printable(options.since) +
                            ": not a UTC time like 2026-12-26T10:00:00Z or a day like 2026-12-26");
    }
    since = *time;
  }
  const std::optional<std::string> path = JournalPath(options, err);
  // A machine file that cannot be loaded ends as a usage error; status 1 is kept for a journal
  // that is absent or unreadable.
  if (!path) return kUsage;
  // Opening would make an empty journal where none was.
  std::error_code missing;
  // The error_code overload returns false instead of throwing, so an unreachable path and a
  // directory both end here like a missing file.
  if (!std::filesystem::is_regular_file(*path, missing)) {
    err << "tessaly-dnc journal: no journal at " << Printable(*path)
        << " (the service makes it when it starts)\n";
    return kNoJournal;
  }
  std::string error;
  const std::unique_ptr<service::Journal> journal = service::Journal::Open(*path, error);
  if (journal == nullptr) {
    err << "tessaly-dnc journal: " << Printable(error) << '\n';
    return kNoJournal;
  }
  // The entries are read in full before any is written, so a failed read leaves nothing on `out`.
  const std::optional<std::vector<JournalEntry>> entries = journal->Since(since);
  if (!entries) {
    err << "tessaly-dnc journal: " << Printable(*path) << ": " << Printable(journal->Error()) << '\n';
    return kNoJournal;
  }
  for (const JournalEntry& entry : *entries) {
    if (options.json) {
      WriteJson(entry, out);
    } else {
      WriteText(entry, out);
    }
  }
  return kListed;
}

}  // namespace tessaly::host
