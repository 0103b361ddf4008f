// What a reception may expect of the block under way, learnt from the blocks
// before it: how many of its bytes are still to come, when they are due at
// the line's rate, and so how long the line may be left alone. A controller
// fills every block alike but the last, answers each acknowledgement with
// its next block about as soon as before, and sends no faster than in its
// fastest block so far.
//
// A wait planned here is late for a block broken off (a lone EOT, silence,
// a hang-up) by at most the time of the rest of the block expected, plus
// kMarginUs; a whole block is answered as soon as its check character is
// there, unless it ends sooner than the blocks before it (the last one).
#pragma once

#include <array>
#include <cstddef>

#include "platform/clock.h"

namespace tessaly {

// How the next wait on the line may go.
struct ReadPlan {
  // Bytes the wait may sleep through; 1: wake for each.
  std::size_t threshold = 1;
  // A wait that sleeps through more than one byte ends then at the latest.
  platform::Micros look_by = platform::kForever;
  // Until then the line need not be watched at all: nothing it brings
  // before then needs an answer sooner.
  platform::Micros quiet_until = 0;
};

// The line the plan is for: whether a threshold spares its waiter the
// wake-ups for the bytes below it (a socket's low-water mark does, a
// terminal's VMIN does not, so a terminal is left unwatched instead).
enum class LineWakes { kForEveryPiece, kAtTheThreshold };

class ReadAhead {
 public:
  // How much sooner than it is due the end of a block is watched for: what
  // the controller's answers and the clock's wake-ups vary by.
  static constexpr platform::Micros kLeadUs = 500;
  // How much later than they are due a wait for many bytes gives up.
  static constexpr platform::Micros kMarginUs = 2000;
  // How many blocks the controller's quickest answer is taken from.
  static constexpr std::size_t kAnswersKept = 8;

  // The acknowledgement of a block went out at `now`.
  void Acknowledged(platform::Micros now);
  // `collected` bytes of the block under way have come by `now`.
  void Collected(int collected, platform::Micros now);
  // Its ETX or ETB came at `now`: a block of `length` bytes on the line,
  // its check character counted.
  void BlockEnded(int length, platform::Micros now);
  // A new exchange: nothing known.
  void Forget() { *this = ReadAhead(); }
  // For the block of which `collected` bytes came (0: between blocks, when
  // a lone EOT may come).
  ReadPlan For(int collected, platform::Micros now, LineWakes wakes);

 private:
  // When the block under way (of which `collected` bytes came) will have
  // come; kForever when that cannot be told.
  platform::Micros Due(int collected) const;
  // The quickest answer of the last blocks; kForever when none is known.
  platform::Micros QuickestAnswer() const;

  int expected_length_ = 0;  // 0: no block yet
  double byte_us_ = 0;       // 0: no block timed yet
  // From an acknowledgement to the end of the block that answered it.
  std::array<platform::Micros, kAnswersKept> answers_{};
  std::size_t answers_known_ = 0;
  std::size_t next_answer_ = 0;
  platform::Micros acknowledged_at_ = -1;  // -1: not since the last block
  // The plan in force watched the line: what a read finds then came just
  // now, and times the bytes before it.
  bool watched_ = true;
  // The last read of the block under way, and whether it was such a read.
  int read_collected_ = 0;  // 0: none yet
  platform::Micros read_at_ = 0;
  bool read_timed_ = false;
  // The first such read of the block under way, where its timing starts.
  int timed_from_collected_ = 0;  // 0: none yet
  platform::Micros timed_from_ = 0;
};

}  // namespace tessaly
