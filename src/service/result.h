// What a command came to, as the journal keeps it and the result payload
// tells it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/utc_time.h"
#include "tessalydnc_outcome.hpp"

namespace tessaly::service {

// A message the export showed: its number in the library's error table (-1
// for one that is not there) and its text.
struct ResultMessage {
  int code = -1;
  std::string text;
  bool operator==(const ResultMessage&) const = default;
};

// One program the command sent, received or deleted.
struct ProgramResult {
  std::string name;
  ProgramOutcome outcome = ProgramOutcome::kFailed;
  std::string path;    // the file on this PC; empty when none
  std::int64_t bytes = 0;
  std::string sha256;  // of the file sent or received, lower-case hex; empty when none
  // The text received, when the command asked for it ("include_text"); the
  // journal keeps its digest only.
  std::optional<std::string> text{};
  bool operator==(const ProgramResult&) const = default;
};

struct CommandResult {
  std::string id;
  std::string op;
  ExportOutcome outcome = ExportOutcome::kFailed;
  std::string reason;
  std::vector<ResultMessage> messages;
  std::vector<ProgramResult> programs;
  std::optional<UtcSeconds> started;  // nothing for a command that never ran
  std::optional<UtcSeconds> ended;
  std::string user{};  // who sent the command, when it named them
  bool operator==(const CommandResult&) const = default;
};

// A result with its outcome and reason only, as a command that never ran
// (refused, cancelled while it waited) has it.
CommandResult BareResult(const std::string& id, const std::string& op, ExportOutcome outcome,
                         const std::string& reason);

}  // namespace tessaly::service
