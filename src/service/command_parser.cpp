/*
 * Turns a JSON payload into a typed command, or into the reason why it is refused. ParseCommand
 * reads the id and the op, looks the op up by name and lets the reader at that op's place in a
 * table collect the remaining fields through Fields. A failed check throws a Refusal, which
 * Refusing turns into an empty result and a reason at the public functions. ParseCancel takes the
 * same way for a payload that holds only an id. Nothing is kept between calls.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <utility>

#include "service/command.h"
#include "service/json_fault.h"
#include "service/name_table.h"
#include "service/names.h"

namespace tessaly::service {

namespace {

using nlohmann::json;

constexpr std::size_t kLongestId = 256;
constexpr int kHighestNumber = 9999;  // program and job schedule numbers
constexpr int kSlots = 18;
// Lengths are compared with std::string::size(), which counts UTF-8 bytes: an "é" takes two.
constexpr std::size_t kLongestMailLine = 79;
constexpr std::size_t kLongestMailMessage = 1027;

// Serves both directions, OpName and OpNamed. The texts are what a payload's "op" is looked up by,
// so changing a spelling changes which commands are accepted. A new op needs a row here and a
// reader in `kReaders`.
constexpr NameTable<Op, 9> kOpNames = {{
    {Op::kSendProgramAndSetup, "SendProgramAndSetup"},
    {Op::kReceiveDirectory, "ReceiveDirectory"},
    {Op::kReceiveProgramAndSetup, "ReceiveProgramAndSetup"},
    {Op::kDeleteSingleProgramAndSetup, "DeleteSingleProgramAndSetup"},
    {Op::kDeleteMutiProgramsAndSetup, "DeleteMutiProgramsAndSetup"},
    {Op::kSendJobSchedule, "SendJobSchedule"},
    {Op::kReceiveJobSchedule, "ReceiveJobSchedule"},
    {Op::kWriteJobSchedule, "WriteJobSchedule"},
    {Op::kMail, "Mail"},
}};

// Why the payload is refused.
struct Refusal {
  // Not derived from std::exception, so a handler for that type does not catch it; code that
  // throws it has to run under Refusing.
  std::string reason;
};

// The fields of one JSON object (the command, or one of its entries),
// each read with its check; `prefix` names the object in reasons.
class Fields {
 public:
  // Keeps a reference to the object, which must outlive these Fields.
  Fields(const json& object, std::string prefix) : object_(object), prefix_(std::move(prefix)) {}

  // The readers call this first, so a misspelled key is reported by its own name: a mail with
  // "form" is told of the unknown field, not that "from" is missing.
  void RefuseUnknown(std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : object_.items()) {
      if (std::ranges::find(known, key) == known.end()) {
        throw Refusal{"unknown field " + Quoted(Name(key))};
      }
    }
  }

  // The pointer leads into the object itself. A key whose value is null counts as found, so an
  // optional field set to null fails its type check instead of passing as absent.
  const json* Find(std::string_view key) const {
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }
  const json& Require(std::string_view key) const {
    const json* value = Find(key);
    if (value == nullptr) throw Refusal{Quoted(Name(key)) + " is missing"};
    return *value;
  }

  std::string Text(std::string_view key) const { return TextOf(Require(key), key); }
  std::optional<std::string> OptionalText(std::string_view key) const {
    const json* value = Find(key);
    if (value == nullptr) return std::nullopt;
    return TextOf(*value, key);
  }
  // A text of 1 to `longest` characters.
  std::string BoundedText(std::string_view key, std::size_t longest) const {
    std::string text = Text(key);
    if (text.empty()) throw Refusal{Quoted(Name(key)) + " is empty"};
    if (text.size() > longest) {
      throw Refusal{Quoted(Name(key)) + " is longer than " + std::to_string(longest) + " characters"};
    }
    return text;
  }

  bool Flag(std::string_view key) const { return FlagOf(Require(key), key); }
  // An absent flag reads as false; one that is present must still be a boolean.
  bool OptionalFlag(std::string_view key) const {
    const json* value = Find(key);
    return value != nullptr && FlagOf(*value, key);
  }

  // A value with a fraction part, even 5.0, is no integer here. The comparison is made in the
  // value's own signedness: 18446744073709551615 is compared unsigned and so cannot wrap to -1,
  // while -1 is compared signed and falls below 0. After the check the value fits an int, so the
  // last cast loses nothing.
  int Number(std::string_view key, int lowest, int highest) const {
    const json& value = Require(key);
    const std::string range = " from " + std::to_string(lowest) + " to " + std::to_string(highest);
    if (!value.is_number_integer()) throw Refusal{Quoted(Name(key)) + " must be an integer" + range};
    // Non-negative numbers arrive unsigned; every range here starts at 0 or 1.
    const bool in_range =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() >= static_cast<std::uint64_t>(lowest) &&
                  value.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest)
            : value.get<std::int64_t>() >= lowest && value.get<std::int64_t>() <= highest;
    if (!in_range) throw Refusal{Quoted(Name(key)) + " must be" + range + ", not " + value.dump()};
    return static_cast<int>(value.get<std::int64_t>());
  }

  // `name` is used as given, without the prefix, so that a caller can pass a full label such as
  // programs[1].
  std::string ProgramName(const json& value, const std::string& name) const {
    if (!value.is_string()) throw Refusal{Quoted(name) + " must be a program name"};
    const std::string program = value.get<std::string>();
    if (const auto problem = ProgramNameProblem(program)) throw Refusal{Quoted(name) + ": " + *problem};
    return program;
  }
  // A list of at least one program name.
  std::vector<std::string> ProgramNames(std::string_view key) const {
    const json& list = Require(key);
    if (!list.is_array()) throw Refusal{Quoted(Name(key)) + " must be a list of program names"};
    if (list.empty()) throw Refusal{Quoted(Name(key)) + " is empty"};
    std::vector<std::string> names;
    // Labels count from 0: a bad second name is reported as "programs[1]".
    for (std::size_t i = 0; i < list.size(); ++i) {
      names.push_back(ProgramName(list[i], Name(key) + "[" + std::to_string(i) + "]"));
    }
    return names;
  }

  // With the prefix "entries[2]." the key "slot" becomes "entries[2].slot", so the reason points
  // at the very entry.
  std::string Name(std::string_view key) const { return prefix_ + std::string(key); }

 private:
  std::string TextOf(const json& value, std::string_view key) const {
    if (!value.is_string()) throw Refusal{Quoted(Name(key)) + " must be a string"};
    return value.get<std::string>();
  }
  bool FlagOf(const json& value, std::string_view key) const {
    if (!value.is_boolean()) throw Refusal{Quoted(Name(key)) + " must be true or false"};
    return value.get<bool>();
  }

  const json& object_;
  std::string prefix_;
};

// The list of known keys must repeat "id", "op" and "user" in each command reader, since
// RefuseUnknown sees the whole object. A missing "text" stays nullopt and so differs from an empty
// one.
CommandFields SendProgram(const Fields& fields) {
  fields.RefuseUnknown({"id", "op", "user", "program", "text"});
  return SendProgramFields{fields.ProgramName(fields.Require("program"), "program"),
                           fields.OptionalText("text")};
}

CommandFields ReceiveDirectory(const Fields& fields) {
  fields.RefuseUnknown({"id", "op", "user"});
  return ReceiveDirectoryFields{};
}

CommandFields ReceivePrograms(const Fields& fields) {
  fields.RefuseUnknown({"id", "op", "user", "programs", "replace", "include_text"});
  ReceiveProgramsFields receive;
  const json& programs = fields.Require("programs");
  // Comparing with a string is false for any other type and does not throw, so a list simply goes
  // on to the next check.
  receive.all = programs == "all";
  if (!receive.all) {
    // Checked here before ProgramNames, whose own message would not mention that "all" is allowed
    // too.
    if (!programs.is_array()) throw Refusal{"\"programs\" must be \"all\" or a list of program names"};
    receive.programs = fields.ProgramNames("programs");
  }
  // Required, unlike "include_text": the sender must state whether to replace.
  receive.replace = fields.Flag("replace");
  receive.include_text = fields.OptionalFlag("include_text");
  return receive;
}

CommandFields DeleteProgram(const Fields& fields) {
  fields.RefuseUnknown({"id", "op", "user", "number"});
  return DeleteProgramFields{fields.Number("number", 0, kHighestNumber)};
}

CommandFields DeletePrograms(const Fields& fields) {
  fields.RefuseUnknown({"id", "op", "user", "programs"});
  return DeleteProgramsFields{fields.ProgramNames("programs")};
}

CommandFields SendJob(const Fields& fields) {
  fields.RefuseUnknown({"id", "op", "user", "job"});
  return SendJobFields{fields.Number("job", 0, kHighestNumber)};
}

CommandFields ReceiveJob(const Fields& fields) {
  fields.RefuseUnknown({"id", "op", "user", "replace"});
  return ReceiveJobFields{fields.Flag("replace")};
}

// Reads one element of "entries", with its own set of keys. Slots start at 1, the other numbers at
// 0.
JobEntryFields JobEntry(const Fields& entry) {
  entry.RefuseUnknown({"slot", "program", "priority", "sheets", "stop", "hours", "minutes", "seconds"});
  JobEntryFields job;
  job.slot = entry.Number("slot", 1, kSlots);
  job.program = entry.Number("program", 0, kHighestNumber);
  job.priority = entry.Number("priority", 0, 9);
  job.sheets = entry.Number("sheets", 0, kHighestNumber);
  job.stop = entry.Flag("stop");
  job.hours = entry.Number("hours", 0, 99);
  job.minutes = entry.Number("minutes", 0, 59);
  job.seconds = entry.Number("seconds", 0, 59);
  return job;
}

CommandFields WriteJob(const Fields& fields) {
  fields.RefuseUnknown({"id", "op", "user", "job", "entries", "send"});
  WriteJobFields write;
  write.job = fields.Number("job", 0, kHighestNumber);
  const json& entries = fields.Require("entries");
  if (!entries.is_array()) throw Refusal{"\"entries\" must be a list of jobs"};
  // Finds a slot used twice: for slots 3, 5, 3 the third insert fails and "entries[2].slot" is
  // refused. An empty list passes.
  std::set<int> slots;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name = "entries[" + std::to_string(i) + "]";
    if (!entries[i].is_object()) throw Refusal{Quoted(name) + " must be an object"};
    // The temporary Fields refers to an element of the parsed payload, which lives on in the
    // caller.
    write.entries.push_back(JobEntry(Fields(entries[i], name + ".")));
    if (!slots.insert(write.entries.back().slot).second) {
      throw Refusal{Quoted(name + ".slot") + ": slot " + std::to_string(write.entries.back().slot) +
                    " is given twice"};
    }
  }
  write.send = fields.OptionalFlag("send");
  return write;
}

// Braced initializers run from left to right, so with several bad texts the first in this order is
// the one reported.
CommandFields Mail(const Fields& fields) {
  fields.RefuseUnknown({"id", "op", "user", "from", "to", "subject", "message"});
  return MailFields{fields.BoundedText("from", kLongestMailLine),
                    fields.BoundedText("to", kLongestMailLine),
                    fields.BoundedText("subject", kLongestMailLine),
                    fields.BoundedText("message", kLongestMailMessage)};
}

using FieldsReader = CommandFields (*)(const Fields&);
// Indexed by the numeric value of Op, so the readers must stand in the order of the enum; a wrong
// order would still compile, as they all share one signature.
constexpr std::array<FieldsReader, 9> kReaders = {SendProgram,    ReceiveDirectory, ReceivePrograms,
                                                  DeleteProgram,  DeletePrograms,   SendJob,
                                                  ReceiveJob,     WriteJob,         Mail};

json ParseObject(std::string_view payload) {
  // Measured before parsing, so an oversized payload costs no parse.
  if (payload.size() > kLargestCommand) throw Refusal{OversizeReason(payload.size())};
  try {
    json object = json::parse(payload);
    // Passes the handler below, which takes only the JSON library's parse errors.
    if (!object.is_object()) throw Refusal{"the command is not a JSON object"};
    return object;
  } catch (const json::parse_error& error) {
    throw Refusal{"the command is not JSON (at byte " + std::to_string(error.byte) + ")"};
  }
}

// The id, and the user who sent the command: texts that go into payloads,
// the journal and log lines.
std::string LabelOf(const json& label, std::string_view key) {
  // The type test must come first, since get<std::string>() throws on any other type.
  const bool sound = label.is_string() && !label.get<std::string>().empty() &&
                     label.get<std::string>().size() <= kLongestId &&
                     std::ranges::none_of(label.get<std::string>(), [](char c) {
                       // Without the cast, bytes from 0x80 up could be negative as char and count
                       // as control characters, and UTF-8 text would be refused.
                       return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                     });
  if (!sound) {
    throw Refusal{Quoted(key) + " must be a string of 1 to 256 characters without control characters"};
  }
  return label.get<std::string>();
}

std::string IdOf(const Fields& fields) { return LabelOf(fields.Require("id"), "id"); }

// An empty result means that no user was given: an empty "user" in the payload is refused by
// LabelOf.
std::string UserOf(const Fields& fields) {
  const json* user = fields.Find("user");
  return user == nullptr ? std::string() : LabelOf(*user, "user");
}

// What `read` gives, or nothing with `reason` said: every fault of a
// payload, the JSON library's included, is a refusal.
template <typename Read>
auto Refusing(std::string& reason, Read read) -> decltype(read()) {
  // `read` must return an optional, since nullopt is returned after a refusal. On success `reason`
  // is left untouched. Exceptions of other kinds, such as a failed allocation, go on to the
  // caller.
  try {
    return read();
  } catch (const Refusal& refusal) {
    reason = refusal.reason;
  } catch (const json::exception& error) {
    reason = "the command cannot be read: " + JsonFault(error);
  }
  return std::nullopt;
}

}  // namespace

std::string OversizeReason(std::size_t size) {
  return "the command is over 4 MB (" + std::to_string(size) + " bytes)";
}

std::string_view OpName(Op op) { return NameIn(kOpNames, op); }

std::optional<Op> OpNamed(std::string_view name) { return ValueNamed(kOpNames, name); }

ParsedCommand ParseCommand(std::string_view payload) {
  ParsedCommand parsed;
  parsed.command = Refusing(parsed.reason, [&]() -> std::optional<Command> {
    const json object = ParseObject(payload);
    const Fields fields(object, "");
    // Stored in the result at once, so that a refusal further down still comes back with the id it
    // belongs to; the same goes for the op below, even an unknown one.
    parsed.id = IdOf(fields);
    const std::string op = fields.Text("op");
    parsed.op = op;
    const std::optional<Op> known = OpNamed(op);
    if (!known) throw Refusal{"unknown op " + Quoted(op)};
    // The reader runs before UserOf, so a bad field is reported ahead of a bad user.
    return Command{parsed.id, *known, kReaders[static_cast<std::size_t>(*known)](fields),
                   UserOf(fields)};
  });
  return parsed;
}

std::optional<std::string> ParseCancel(std::string_view payload, std::string& reason) {
  return Refusing(reason, [&]() -> std::optional<std::string> {
    const json object = ParseObject(payload);
    const Fields fields(object, "");
    // Only the id is allowed: a cancel that carries "op" or "user" is refused.
    fields.RefuseUnknown({"id"});
    return IdOf(fields);
  });
}

}  // namespace tessaly::service
