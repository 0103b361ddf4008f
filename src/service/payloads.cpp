#include "service/payloads.h"

#include <nlohmann/json.hpp>

#include "service/name_table.h"

namespace tessaly::service {

namespace {

// Keys keep the order in which the payloads are documented.
using nlohmann::ordered_json;

std::string Written(const ordered_json& payload) {
  return payload.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

constexpr NameTable<Link, 4> kLinkNames = {{
    {Link::kIdle, "idle"},
    {Link::kBusy, "busy"},
    {Link::kDown, "down"},
    {Link::kOffline, "offline"},
}};

std::string LinkName(Link link) { return std::string(NameIn(kLinkNames, link)); }


}  // namespace

std::string StatePayload(const StateEvent& state) {
  return Written({{"machine", state.machine},
                  {"link", LinkName(state.link)},
                  {"command", state.command},
                  {"op", state.op},
                  {"reason", state.reason},
                  {"since", IsoUtc(state.since)}});
}

std::string LastWillPayload(const std::string& machine) {
  return Written({{"machine", machine}, {"link", LinkName(Link::kOffline)}});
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
                  {"eta_s", progress.eta_s ? ordered_json(*progress.eta_s) : ordered_json(nullptr)}});
}

std::string ResultPayload(const CommandResult& result) { return host::ToJson(AsExportResult(result)); }

host::ExportResult AsExportResult(const CommandResult& result) {
  const auto time = [](const std::optional<UtcSeconds>& t) {
    return t ? std::optional<std::string>(IsoUtc(*t)) : std::nullopt;
  };
  host::ExportResult out;
  out.command = host::CommandFrame{result.id, time(result.started), time(result.ended)};
  out.op = result.op;
  out.outcome = std::string(OutcomeName(result.outcome));
  out.reason = result.reason;
  for (const ResultMessage& message : result.messages) {
    out.messages.push_back({message.code < 0 ? std::nullopt : std::optional<int>(message.code),
                            message.text});
  }
  for (const ProgramResult& program : result.programs) {
    host::ProgramResult& entry = out.programs.emplace_back();
    entry.name = program.name;
    entry.outcome = std::string(OutcomeName(program.outcome));
    if (program.path.empty()) continue;
    entry.path = program.path;
    entry.bytes = program.bytes;
    if (!program.sha256.empty()) entry.sha256 = program.sha256;
    entry.text = program.text;
  }
  return out;
}

CommandResult AsCommandResult(const host::ExportResult& result) {
  CommandResult out;
  out.op = result.op;
  out.outcome = OutcomeNamed(result.outcome).value_or(Outcome::kFailed);
  out.reason = result.reason;
  for (const host::MessageResult& message : result.messages) {
    out.messages.push_back({message.code.value_or(-1), message.text});
  }
  for (const host::ProgramResult& program : result.programs) {
    out.programs.push_back({program.name, OutcomeNamed(program.outcome).value_or(Outcome::kFailed),
                            program.path.value_or(""), program.bytes.value_or(-1),
                            program.sha256.value_or(""), program.text});
  }
  return out;
}

std::string DirectoryPayload(const DirectoryEvent& directory) {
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
