#include "service/result.h"

#include <array>
#include <utility>

namespace tessaly::service {

namespace {
constexpr std::array<std::pair<Outcome, std::string_view>, 4> kNames = {{
    {Outcome::kCompleted, "completed"},
    {Outcome::kFailed, "failed"},
    {Outcome::kCancelled, "cancelled"},
    {Outcome::kRefused, "refused"},
}};
}  // namespace

std::string_view OutcomeName(Outcome outcome) {
  for (const auto& [value, name] : kNames) {
    if (value == outcome) return name;
  }
  return "failed";
}

std::optional<Outcome> OutcomeNamed(std::string_view name) {
  for (const auto& [value, text] : kNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

}  // namespace tessaly::service
