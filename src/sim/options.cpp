/*
 * Searches the configured faults in list order.
 */
#include "sim/options.h"

namespace tessaly::sim {

const Fault* FindFault(const std::vector<Fault>& faults, FaultKind kind, int exchange, int block) {
  for (const Fault& fault : faults) {
    if (fault.kind != kind) continue;
    if (fault.exchange != kEveryExchange && fault.exchange != exchange) continue;
    // A caller that passes no block matches only faults set for every block.
    if (fault.block != kEveryBlock && fault.block != block) continue;
    return &fault;
  }
  return nullptr;
}

}  // namespace tessaly::sim
