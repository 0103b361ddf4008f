/*
 * tessalydnc_outcome.hpp: for C++ hosts, the outcomes of tessalydnc.h as two
 * types, an export's and a program's, so that a host carries what
 * DncResultOutcome and DncResultProgramOutcome say into its own records and
 * payloads without a name or a bare number on the way:
 *
 *   ReceiveProgramAndSetup();
 *   const tessaly::ExportOutcome outcome =
 *       tessaly::ExportOutcomeOf(DncResultOutcome()).value_or(tessaly::ExportOutcome::kFailed);
 */
#ifndef TESSALYDNC_OUTCOME_HPP
#define TESSALYDNC_OUTCOME_HPP

#include <optional>

#include "tessalydnc.h"

namespace tessaly {

/* What an export came to: DNC_COMPLETED ... DNC_REFUSED. */
enum class ExportOutcome : int {
  kCompleted = DNC_COMPLETED,
  kFailed = DNC_FAILED,
  kCancelled = DNC_CANCELLED,
  kRefused = DNC_REFUSED
};

/* What one program of an export came to. The library's record gives
   completed, failed or cancelled; kRefused is for a host's own list, whose
   program's export was refused before it began on it (the program a send
   names). */
enum class ProgramOutcome : int {
  kCompleted = DNC_COMPLETED,
  kFailed = DNC_FAILED,
  kCancelled = DNC_CANCELLED,
  kRefused = DNC_REFUSED
};

/* The outcome a number of the library stands for; nothing for a number that
   stands for none (-1 for a program out of range). */
constexpr std::optional<ExportOutcome> ExportOutcomeOf(int value) {
  if (value < DNC_COMPLETED || value > DNC_REFUSED) return std::nullopt;
  return static_cast<ExportOutcome>(value);
}
constexpr std::optional<ProgramOutcome> ProgramOutcomeOf(int value) {
  if (value < DNC_COMPLETED || value > DNC_REFUSED) return std::nullopt;
  return static_cast<ProgramOutcome>(value);
}

/* A program's outcome when its export's was `outcome` and the export was
   about that program alone. */
constexpr ProgramOutcome ProgramOutcomeOf(ExportOutcome outcome) {
  return static_cast<ProgramOutcome>(static_cast<int>(outcome));
}

}  // namespace tessaly

#endif /* TESSALYDNC_OUTCOME_HPP */
