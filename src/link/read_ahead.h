// What a reception may expect of the block under way, learnt from the blocks
// before it: how many of its bytes are surely still to come, and until when
// the line need not be watched for them. A controller fills every block
// alike but the last, and its bytes come no faster than in its fastest
// block so far.
#pragma once

#include <cstddef>

#include "platform/clock.h"

namespace tessaly {

// How the next wait on the line may go.
struct ReadPlan {
  std::size_t threshold = 1;  // bytes the wait may sleep through; 1: wake for each
  // When the wait is to end at the latest (kForever: the line wakes it).
  platform::Millis look_by = platform::kForever;
  // Until look_by the rest of the block cannot have come: the line need
  // not be watched at all.
  bool line_quiet = false;
};

class ReadAhead {
 public:
  // How long a wait may sleep past the moment the block might have ended.
  static constexpr platform::Millis kLookAgainMs = 10;
  // How much sooner than expected a block's end is watched for.
  static constexpr platform::Millis kEndMarginMs = 2;

  void BlockBegan(platform::Millis now) { began_at_ = now; }
  // A block of `length` bytes on the line, its check character counted,
  // whose ETX or ETB came at `now`.
  void BlockEnded(int length, platform::Millis now);
  // A new exchange: nothing known.
  void Forget() { *this = ReadAhead(); }
  // For the block of which `collected` bytes came (0: between blocks, when
  // a lone EOT may come).
  ReadPlan For(int collected, platform::Millis now) const;

 private:
  int expected_length_ = 0;  // 0: no block yet
  platform::Millis began_at_ = 0;
  double fastest_byte_ms_ = 0;  // 0: no block long enough to time yet
};

}  // namespace tessaly
