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

ordered_json TimeOrNull(const std::optional<UtcSeconds>& time) {
  return time ? ordered_json(IsoUtc(*time)) : ordered_json(nullptr);
}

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

std::string ResultPayload(const CommandResult& result) {
  ordered_json messages = ordered_json::array();
  for (const ResultMessage& message : result.messages) {
    messages.push_back({{"code", message.code}, {"text", message.text}});
  }
  ordered_json programs = ordered_json::array();
  for (const ProgramResult& program : result.programs) {
    programs.push_back({{"name", program.name},
                        {"outcome", OutcomeName(program.outcome)},
                        {"path", program.path},
                        {"bytes", program.bytes},
                        {"sha256", program.sha256}});
  }
  return Written({{"id", result.id},
                  {"op", result.op},
                  {"outcome", OutcomeName(result.outcome)},
                  {"reason", result.reason},
                  {"messages", messages},
                  {"programs", programs},
                  {"started", TimeOrNull(result.started)},
                  {"ended", TimeOrNull(result.ended)}});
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
