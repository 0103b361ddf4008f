#include "service/result.h"

#include "service/name_table.h"

namespace tessaly::service {

namespace {
constexpr NameTable<Outcome, 4> kNames = {{
    {Outcome::kCompleted, "completed"},
    {Outcome::kFailed, "failed"},
    {Outcome::kCancelled, "cancelled"},
    {Outcome::kRefused, "refused"},
}};
}  // namespace

std::string_view OutcomeName(Outcome outcome) { return NameIn(kNames, outcome); }

std::optional<Outcome> OutcomeNamed(std::string_view name) { return ValueNamed(kNames, name); }

CommandResult BareResult(const std::string& id, const std::string& op, Outcome outcome,
                     const std::string& reason) {
  CommandResult result;
  result.id = id;
  result.op = op;
  result.outcome = outcome;
  result.reason = reason;
  return result;
}

}  // namespace tessaly::service
