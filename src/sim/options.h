// How the simulated controller behaves: its timing, the answers it gives,
// and the faults it is told to commit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tessaly::sim {

// Faults, each tied to a block index within an exchange. Blocks the PC sends
// count from 0 at its header block; blocks of an answer count from 0 at the
// first block the controller sends.
enum class FaultKind {
  // Receiving from the PC.
  kIgnoreEnq,      // the bid is never answered
  kNakBlock,       // block k is answered NAK DEL `count` times before it is taken
  kRefuseBlock,    // block k is answered DLE EOT; the exchange ends
  kWrongDigit,     // block k is acknowledged with the digit not due
  kSilentOnBlock,  // block k gets no reply; the exchange is dropped
  // Answering a request.
  kNoAnswer,           // the request is never answered
  kNoBlock,            // the answer ends without a block
  kNoDelAfterEnq,      // the controller's ENQ is not followed by DEL
  kByteAfterEnq,       // `byte` follows the controller's ENQ instead of DEL
  kSilentInsideBlock,  // block k stops after `count` of its bytes
  kEotInsideBlock,     // block k stops after `count` of its bytes with EOT DEL
  kRunOnBlock,         // block k runs on for `count` more data bytes, no ETX, then silence
  kSilentBeforeCheck,  // block k stops before its check character
  kWrongCheck,         // block k carries a wrong check character
  kEtbEnding,          // block k ends with ETB instead of ETX
  kByteAfterEot,       // `byte` follows the controller's EOT instead of DEL
  kCrLfLines,          // every LF of an answer goes out as CR LF
  kShortAnswer,        // an answer carries only its first `count` bytes
};

inline constexpr int kEveryBlock = -1;
inline constexpr int kEveryExchange = 0;

struct Fault {
  FaultKind kind = FaultKind::kIgnoreEnq;
  int block = kEveryBlock;
  int count = 1;
  std::uint8_t byte = 0;
  // 1 for the first exchange (the first ENQ of the PC), 2 for the second, ...
  int exchange = kEveryExchange;
  bool operator==(const Fault&) const = default;
};

// What a request for a missing item gets.
enum class MissingItem {
  kNoBlock,   // ENQ DEL, then EOT DEL
  kNoAnswer,  // nothing at all
};

inline constexpr std::size_t kMaxBlockData = 1020;

struct Options {
  platform::Millis answer_delay_ms = 200;  // from the PC's EOT to the answer's ENQ
  platform::Millis timeout_ms = 10000;     // silence of the PC that ends an exchange
  std::size_t block_size = 256;            // data bytes per block sent, 1 to kMaxBlockData
  // Directory header values.
  long program_capacity = 100;
  long memory_capacity = 32000;
  long third_value = 0;
  std::optional<std::string> memory_remaining_text;  // replaces the computed value
  // Replaces the whole directory listing, for names no store file can have.
  std::optional<std::string> directory_text;
  MissingItem missing = MissingItem::kNoBlock;
  // A file whose text becomes the job schedule handed out, at start.
  std::optional<std::string> schedule_file;
  int pace_baud = 0;  // 0: bytes go out at once; else 10 bits per byte at this rate
  int pace_in_baud = 0;  // the same for the bytes the PC sends
  std::vector<Fault> faults;
  bool keep_log = true;  // record every byte in Controller::Log()
};

// The first fault of `kind` that applies to `block` in exchange `exchange`.
const Fault* FindFault(const std::vector<Fault>& faults, FaultKind kind, int exchange,
                       int block = kEveryBlock);

}  // namespace tessaly::sim
