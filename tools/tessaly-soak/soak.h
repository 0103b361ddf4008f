// One soak operation: a fresh simulated controller on the in-memory line
// (manual clock), a fresh PC directory, a transfer picked from the seed with
// one fault picked from the seed, and the invariants checked afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tessaly::soak {

struct OperationReport {
  std::string operation;  // "send", "receive-directory", ...
  std::string fault;      // "none", "nak", "file-write", ...
  bool fault_fired = true;  // false for a file or line fault that never came due
  bool failed = false;      // an error message was shown
  std::string broken;       // the invariant that did not hold; empty when all held
};

// Operation `index` of the run with `seed`: always the same operation,
// contents and fault for the same pair, whatever ran before.
OperationReport RunOperation(std::uint64_t seed, long index);

}  // namespace tessaly::soak
