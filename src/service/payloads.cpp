/*
 * Turns the service's events into JSON text, and reads result and progress payloads back into
 * structs. Most writers build an ordered_json and pass it through Written; a result is first
 * converted to the host kit's form and written by host::ToJson. The readers run inside
 * ReadPayload, which parses the text and hands a Received to a lambda. A missing or mistyped field
 * throws Unreadable there, and ReadPayload turns that into `why` and an empty optional. No state
 * is kept between calls.
 */
#include "service/payloads.h"

#include <nlohmann/json.hpp>

#include "service/json_fault.h"
#include "service/name_table.h"

namespace tessaly::service {

namespace {

// Keys keep the order in which the payloads are documented.
using nlohmann::ordered_json;

std::string Written(const ordered_json& payload) {
  // The -1 gives one line without indentation, and the false leaves non-ASCII text as UTF-8. Under
  // the default strict handler dump() would throw a type_error at the first invalid byte.
  return payload.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// LineStateName looks the names up here, so a new LineState needs its own row and a larger count.
constexpr NameTable<LineState, 4> kLineStateNames = {{
    {LineState::kIdle, "idle"},
    {LineState::kBusy, "busy"},
    {LineState::kDown, "down"},
    {LineState::kOffline, "offline"},
}};

template <typename Value>
ordered_json OrNull(const std::optional<Value>& value) {
  // Both branches are built as ordered_json because the conditional needs one type. Nothing
  // becomes a JSON null, so the key stays in the payload.
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Why a payload read was given up: the field and what it should be.
struct Unreadable {
  std::string why;
};

// The fields of one received JSON object, each read with its type.
class Received {
 public:
  // Holds the object by reference, so it must not outlive the parsed document. `name` is the
  // prefix put before keys in faults: "" at the root, "programs[0]." inside the first program,
  // where a bad "path" is then reported as "programs[0].path".
  Received(const ordered_json& object, std::string name) : object_(object), name_(std::move(name)) {}

  const ordered_json& Field(std::string_view key) const {
    const auto found = object_.find(key);
    if (found == object_.end()) throw Unreadable{Named(key) + " is missing"};
    return *found;
  }
  std::string Text(std::string_view key) const {
    const ordered_json& value = Field(key);
    if (!value.is_string()) throw Unreadable{Named(key) + " must be a string"};
    return value.get<std::string>();
  }
  std::int64_t Integer(std::string_view key) const {
    const ordered_json& value = Field(key);
    // A number written as 5.0 is parsed as floating point and refused here, though its value is
    // whole.
    if (!value.is_number_integer()) throw Unreadable{Named(key) + " must be an integer"};
    return value.get<std::int64_t>();
  }
  // A text the writer leaves out when there is none: read as "".
  std::string OptionalText(std::string_view key) const {
    // Only an absent key gives ""; a key that is present but null goes to Text and is refused.
    return object_.contains(key) ? Text(key) : std::string();
  }
  // A text the writer leaves null when there is none: read as "".
  std::string TextOrNull(std::string_view key) const {
    // The key itself must be there: Field throws when it is absent, so only an explicit null reads
    // as "".
    if (Field(key).is_null()) return {};
    return Text(key);
  }
  bool Truth(std::string_view key) const {
    const ordered_json& value = Field(key);
    if (!value.is_boolean()) throw Unreadable{Named(key) + " must be true or false"};
    return value.get<bool>();
  }
  std::optional<std::int64_t> IntegerOrNull(std::string_view key) const {
    if (Field(key).is_null()) return std::nullopt;
    return Integer(key);
  }
  ExportOutcome OutcomeField(std::string_view key) const {
    return Known(host::ExportOutcomeNamed(Text(key)), key);
  }
  ProgramOutcome ProgramOutcomeField(std::string_view key) const {
    return Known(host::ProgramOutcomeNamed(Text(key)), key);
  }
  std::optional<UtcSeconds> TimeOrNull(std::string_view key) const {
    if (Field(key).is_null()) return std::nullopt;
    const std::optional<UtcSeconds> time = ParseIsoUtc(Text(key));
    if (!time) throw Unreadable{Named(key) + " is not a UTC time"};
    return time;
  }
  // The object `key` read by `read`, when the writer gave one.
  template <typename Item, typename Read>
  std::optional<Item> OptionalObject(std::string_view key, Read read) const {
    // An absent key gives nothing, but a present null is not an object and is refused below.
    if (!object_.contains(key)) return std::nullopt;
    const ordered_json& value = Field(key);
    if (!value.is_object()) throw Unreadable{Named(key) + " must be an object"};
    return read(Received(value, name_ + std::string(key) + "."));
  }
  // Each object of the list `key`, read by `read`.
  template <typename Item, typename Read>
  std::vector<Item> List(std::string_view key, Read read) const {
    const ordered_json& list = Field(key);
    if (!list.is_array()) throw Unreadable{Named(key) + " must be a list"};
    std::vector<Item> items;
    // The index goes into the fault's name, so a bad third message is reported as "messages[2]".
    // One bad item gives up the whole payload.
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string item = name_ + std::string(key) + "[" + std::to_string(i) + "]";
      if (!list[i].is_object()) throw Unreadable{"\"" + item + "\" must be an object"};
      items.push_back(read(Received(list[i], item + ".")));
    }
    return items;
  }

 private:
  std::string Named(std::string_view key) const { return "\"" + name_ + std::string(key) + "\""; }
  template <typename Outcome>
  Outcome Known(const std::optional<Outcome>& outcome, std::string_view key) const {
    if (!outcome) throw Unreadable{Named(key) + " is not an outcome"};
    return *outcome;
  }

  const ordered_json& object_;
  std::string name_;
};

// `read` applied to the payload's object; nothing when it is not one.
template <typename Event, typename Read>
std::optional<Event> ReadPayload(std::string_view payload, std::string& why, Read read) {
  // `why` is written only on failure. parse_error derives from ordered_json::exception, so its
  // handler has to come first or the byte position would go unreported. `object` lives until
  // `read` returns, which keeps the reference in each Received valid.
  try {
    const ordered_json object = ordered_json::parse(payload);
    if (!object.is_object()) throw Unreadable{"not a JSON object"};
    return read(Received(object, ""));
  } catch (const ordered_json::parse_error& error) {
    why = "not JSON (at byte " + std::to_string(error.byte) + ")";
  } catch (const ordered_json::exception& error) {
    why = JsonFault(error);
  } catch (const Unreadable& unreadable) {
    why = unreadable.why;
  }
  return std::nullopt;
}

host::Comparison ReadComparison(const Received& compare) {
  // A null and an empty "released" end up the same, as nothing; the key must still be present.
  const std::string released = compare.TextOrNull("released");
  return {compare.Text("verdict"),
          released.empty() ? std::nullopt : std::optional<std::string>(released),
          static_cast<int>(compare.Integer("added")),
          static_cast<int>(compare.Integer("removed")),
          compare.Text("diff"),
          compare.Truth("cut")};
}

}  // namespace

std::string LineStateName(LineState state) { return std::string(NameIn(kLineStateNames, state)); }

std::optional<CommandResult> ParseResultPayload(std::string_view payload, std::string& why) {
  // Fields are read in this order and the first fault ends the reading, so `why` names one field
  // even when several are wrong.
  return ReadPayload<CommandResult>(payload, why, [](const Received& fields) {
    CommandResult result;
    result.id = fields.Text("id");
    result.op = fields.Text("op");
    result.outcome = fields.OutcomeField("outcome");
    result.reason = fields.Text("reason");
    result.messages = fields.List<ResultMessage>("messages", [](const Received& message) {
      // A null code becomes -1, which AsExportResult turns back into nothing.
      return ResultMessage{static_cast<int>(message.IntegerOrNull("code").value_or(-1)),
                           message.Text("text")};
    });
    result.programs = fields.List<ProgramResult>("programs", [](const Received& program) {
      // A null path or sha256 becomes "" and null bytes become -1. No `text` is read, so a program
      // parsed here has none.
      ProgramResult read{program.Text("name"), program.ProgramOutcomeField("outcome"),
                         program.TextOrNull("path"), program.IntegerOrNull("bytes").value_or(-1),
                         program.TextOrNull("sha256")};
      // These keys may be missing, unlike those above, which must be present even when null.
      read.commit = program.OptionalText("commit");
      read.revision = program.OptionalText("revision");
      read.compare = program.OptionalObject<host::Comparison>("compare", ReadComparison);
      return read;
    });
    result.started = fields.TimeOrNull("started");
    result.ended = fields.TimeOrNull("ended");
    result.user = fields.OptionalText("user");
    return result;
  });
}

std::optional<ProgressEvent> ParseProgressPayload(std::string_view payload, std::string& why) {
  return ReadPayload<ProgressEvent>(payload, why, [](const Received& fields) {
    return ProgressEvent{fields.Text("id"),      fields.Text("op"),      fields.Text("step"),
                         fields.Text("program"), fields.Integer("bytes"), fields.Integer("size"),
                         fields.Integer("block"), fields.Integer("rate"),
                         fields.IntegerOrNull("eta_s")};
  });
}

std::string StatePayload(const StateEvent& state) {
  return Written({{"machine", state.machine},
                  {"link", LineStateName(state.link)},
                  {"command", OrNull(state.command)},
                  {"op", OrNull(state.op)},
                  {"reason", OrNull(state.reason)},
                  {"since", IsoUtc(state.since)}});
}

std::string LastWillPayload(const std::string& machine, UtcSeconds made) {
  return StatePayload({machine, LineState::kOffline, std::nullopt, std::nullopt,
                       "the broker lost the connection to the service", made});
}

std::string ProgressPayload(const ProgressEvent& progress) {
  return Written({{"id", progress.id},
                  {"op", progress.op},
                  {"step", progress.step},
                  {"program", progress.program},
                  {"bytes", progress.bytes},
                  {"size", progress.size},
                  {"block", progress.block},
                  {"rate", progress.rate},
                  {"eta_s", OrNull(progress.eta_s)}});
}

std::string ResultPayload(const CommandResult& result) { return host::ToJson(AsExportResult(result)); }

host::ExportResult AsExportResult(const CommandResult& result) {
  const auto time = [](const std::optional<UtcSeconds>& t) {
    return t ? std::optional<std::string>(IsoUtc(*t)) : std::nullopt;
  };
  host::ExportResult out;
  // The frame is set even for a command that never ran; its two times are then nothing.
  out.command = host::CommandFrame{result.id, time(result.started), time(result.ended)};
  if (!result.user.empty()) out.command->user = result.user;
  out.op = result.op;
  out.outcome = result.outcome;
  out.reason = result.reason;
  for (const ResultMessage& message : result.messages) {
    // Any negative code counts as none, while 0 is kept: -1 becomes nothing, 0 stays 0.
    out.messages.push_back({message.code < 0 ? std::nullopt : std::optional<int>(message.code),
                            message.text});
  }
  for (const ProgramResult& program : result.programs) {
    host::ProgramResult& entry = out.programs.emplace_back();
    entry.name = program.name;
    entry.outcome = program.outcome;
    if (!program.commit.empty()) entry.commit = program.commit;
    if (!program.revision.empty()) entry.revision = program.revision;
    entry.compare = program.compare;
    // A program without a file leaves path, bytes, sha256 and text unset, so the -1 kept for
    // missing bytes is not passed on. Commit, revision and comparison are filled above, since this
    // skip would otherwise drop them.
    if (program.path.empty()) continue;
    entry.path = program.path;
    entry.bytes = program.bytes;
    if (!program.sha256.empty()) entry.sha256 = program.sha256;
    entry.text = program.text;
  }
  return out;
}

// The host's command frame is not copied: id, user, started and ended keep their defaults, and a
// caller that needs them has to fill them in.
CommandResult AsCommandResult(const host::ExportResult& result) {
  CommandResult out;
  out.op = result.op;
  out.outcome = result.outcome;
  out.reason = result.reason;
  for (const host::MessageResult& message : result.messages) {
    out.messages.push_back({message.code.value_or(-1), message.text});
  }
  for (const host::ProgramResult& program : result.programs) {
    out.programs.push_back(AsProgramResult(program));
  }
  return out;
}

// Missing texts become "" and missing bytes -1, although the struct's own default for bytes is 0;
// a 0 from here is therefore a real count.
ProgramResult AsProgramResult(const host::ProgramResult& program) {
  return {program.name,          program.outcome,      program.path.value_or(""),
          program.bytes.value_or(-1), program.sha256.value_or(""), program.text,
          program.commit.value_or(""), program.revision.value_or(""), program.compare};
}

std::string DirectoryPayload(const DirectoryEvent& directory) {
  // Started as an array so that an empty directory is written as [] and not as null.
  ordered_json programs = ordered_json::array();
  for (const DirectoryProgram& program : directory.programs) {
    programs.push_back({{"name", program.name},
                        {"number", program.number},
                        {"comment", program.comment},
                        {"size", program.size}});
  }
  return Written({{"programs", programs},
                  {"count", directory.count},
                  {"remaining", directory.remaining},
                  {"memory", directory.memory},
                  {"memory_feet", directory.memory_feet},
                  {"received", IsoUtc(directory.received)}});
}

}  // namespace tessaly::service
