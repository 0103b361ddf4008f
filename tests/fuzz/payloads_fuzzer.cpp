// The service's payload readers: commands and cancels from the cmd and
// cancel topics, results and progress as tessaly-dnc remote reads them.
// Every input is refused with a reason or read; a reading is written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/command.h"
#include "service/payloads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly::service;
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const ParsedCommand command = ParseCommand(payload);
  if (!command.command && command.reason.empty()) __builtin_trap();
  std::string why;
  if (!ParseCancel(payload, why) && why.empty()) __builtin_trap();
  why.clear();
  if (const auto result = ParseResultPayload(payload, why)) {
    ResultPayload(*result);
  } else if (why.empty()) {
    __builtin_trap();
  }
  why.clear();
  if (const auto progress = ParseProgressPayload(payload, why)) {
    ProgressPayload(*progress);
  } else if (why.empty()) {
    __builtin_trap();
  }
  return 0;
}
