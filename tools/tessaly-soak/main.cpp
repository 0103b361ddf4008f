// tessaly-soak: many transfers against the simulator, each with a fault
// drawn from a seed, and the invariants checked after each one. A broken
// invariant prints the seed and the operation number; --seed S --from K
// replays from there.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "soak.h"

namespace {

struct Arguments {
  std::uint64_t seed = 1;
  long from = 0;
  long operations = 200;
};

bool ParseArguments(int argc, char** argv, Arguments& arguments) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    char* end = nullptr;
    const unsigned long long value = std::strtoull(argv[i + 1], &end, 10);
    if (end == argv[i + 1] || *end != '\0') return false;
    if (name == "--seed") {
      arguments.seed = value;
    } else if (name == "--from") {
      arguments.from = static_cast<long>(value);
    } else if (name == "--operations") {
      arguments.operations = static_cast<long>(value);
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

long OpenDescriptors() {
  long count = 0;
  std::error_code ignored;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ignored);
       it != std::filesystem::directory_iterator(); ++it) {
    ++count;
  }
  return count;
}

// Resident memory in KB.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

// Memory may settle during the first operations (allocator pools, the
// dialog framework's first use); after that it must stay flat.
constexpr long kWarmUp = 50;
constexpr long kMemoryToleranceKb = 8 * 1024;
// AddressSanitizer holds freed memory back for a while, so resident memory
// says nothing there; its leak check at exit takes that part instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kWatchMemory = false;
#else
constexpr bool kWatchMemory = true;
#endif

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!ParseArguments(argc, argv, arguments)) {
    std::fprintf(stderr, "usage: tessaly-soak [--seed S] [--from K] [--operations N]\n");
    return 2;
  }
  std::map<std::string, long> operations;
  std::map<std::string, long> fired;
  long failed = 0;
  long held = 0;
  const long descriptors = OpenDescriptors();
  long settled_kb = 0;
  for (long k = arguments.from; k < arguments.operations; ++k) {
    const tessaly::soak::OperationReport report = tessaly::soak::RunOperation(arguments.seed, k);
    ++operations[report.operation];
    if (report.fault_fired) ++fired[report.fault];
    if (report.failed) ++failed;
    std::string broken = report.broken;
    if (broken.empty() && OpenDescriptors() != descriptors) {
      broken = "open descriptors went from " + std::to_string(descriptors) + " to " +
               std::to_string(OpenDescriptors());
    }
    if (kWatchMemory && k - arguments.from == kWarmUp) settled_kb = ResidentKb();
    if (broken.empty() && settled_kb != 0 && ResidentKb() > settled_kb + kMemoryToleranceKb) {
      broken = "resident memory grew from " + std::to_string(settled_kb) + " KB to " +
               std::to_string(ResidentKb()) + " KB";
    }
    if (!broken.empty()) {
      std::printf("invariant broken at operation %ld (seed %llu): %s: %s with fault %s\n"
                  "replay: tessaly-soak --seed %llu --from %ld\n",
                  k, static_cast<unsigned long long>(arguments.seed), broken.c_str(),
                  report.operation.c_str(), report.fault.c_str(),
                  static_cast<unsigned long long>(arguments.seed), k);
      return 1;
    }
    ++held;
  }
  std::printf("seed %llu, operations %ld to %ld: invariants held after %ld of them "
              "(%ld showed an error message)\n",
              static_cast<unsigned long long>(arguments.seed), arguments.from,
              arguments.operations - 1, held, failed);
  std::printf("operations:\n");
  for (const auto& [name, count] : operations) std::printf("  %-22s %ld\n", name.c_str(), count);
  // A file or line fault counts when its failing call came; a controller
  // fault counts when drawn (its block or exchange may not come).
  std::printf("faults met:\n");
  for (const auto& [fault, count] : fired) std::printf("  %-22s %ld\n", fault.c_str(), count);
  std::printf("open descriptors %ld at the start, %ld at the end; resident memory %ld KB after "
              "%ld operations, %ld KB at the end\n",
              descriptors, OpenDescriptors(), settled_kb, kWarmUp, ResidentKb());
  return 0;
}
