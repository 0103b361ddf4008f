/*
 * Fills in only id, op, outcome and reason, so messages and programs stay empty and both times
 * unset.
 */
#include "service/result.h"

namespace tessaly::service {

CommandResult BareResult(const std::string& id, const std::string& op, ExportOutcome outcome,
                         const std::string& reason) {
  CommandResult result;
  result.id = id;
  result.op = op;
  result.outcome = outcome;
  result.reason = reason;
  return result;
}

}  // namespace tessaly::service
