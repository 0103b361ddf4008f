// What a reception expects of the block under way: how long the line may be
// left alone on a terminal, how many bytes a socket's wait may sleep
// through and until when. Times in microseconds; a full block of 515 bytes
// takes 44.7 ms at 115200 baud, about 86.8 us a byte.
#include "link/read_ahead.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

using platform::kForever;
using platform::Micros;

constexpr LineWakes kTerminal = LineWakes::kForEveryPiece;
constexpr LineWakes kSocket = LineWakes::kAtTheThreshold;
constexpr Micros kLead = ReadAhead::kLeadUs;
constexpr Micros kMargin = ReadAhead::kMarginUs;

void ExpectPlan(const ReadPlan& got, const ReadPlan& want, const char* what) {
  EXPECT_EQ(got.threshold, want.threshold) << what;
  EXPECT_EQ(got.look_by, want.look_by) << what;
  EXPECT_EQ(got.quiet_until, want.quiet_until) << what;
}

const ReadPlan kEveryByte{};

// A full block on the line: STX, 512 data bytes, ETX and the check character.
constexpr int kFull = 515;
// What the line takes for a byte in these tests: 100 us.
constexpr Micros kByteUs = 100;

// A reception that watched the line all through its first block of
// `length` bytes, read first after `first` bytes at `began`, acknowledged
// at its end.
struct Reception {
  ReadAhead ahead;
  Micros ended = 0;

  Reception& FirstBlock(int length, Micros began, int first = 10) {
    ahead.For(0, began, kTerminal);
    ahead.Collected(first, began);
    ahead.For(first, began, kSocket);  // watched, as a socket's waits all are
    ended = began + kByteUs * (length - first);
    ahead.BlockEnded(length, ended);
    ahead.Acknowledged(ended);
    return *this;
  }
  // The next block, read first after `first` bytes at `at` and watched to its
  // end at `end`, acknowledged then.
  Reception& WatchedBlock(int length, Micros at, Micros end, int first = 10) {
    ahead.For(0, at, kSocket);
    ahead.Collected(first, at);
    ahead.For(first, at, kSocket);
    ahead.BlockEnded(length, end);
    ahead.Acknowledged(end);
    ended = end;
    return *this;
  }
};

TEST(ReadAheadTest, NothingKnownBeforeTheFirstBlockWakesForEveryByte) {
  ReadAhead ahead;
  for (const LineWakes wakes : {kTerminal, kSocket}) {
    ExpectPlan(ahead.For(0, 100, wakes), kEveryByte, "between blocks");
    ahead.Collected(1, 100);
    ExpectPlan(ahead.For(1, 100, wakes), kEveryByte, "no length known");
    ahead.Forget();
  }
}

// After one block the line's rate and a block's length are known, not yet
// how soon the controller answers: the next block is watched for its first
// bytes, then left alone until shortly before the rest is due.
TEST(ReadAheadTest, TheRestOfABlockAsLongAsTheOneBeforeIsSleptThrough) {
  Reception r;
  r.FirstBlock(kFull, 0);
  const Micros at = r.ended + 1000;
  ExpectPlan(r.ahead.For(0, r.ended, kTerminal), kEveryByte, "no answer timed yet");
  r.ahead.Collected(12, at);
  const Micros due = at + kByteUs * (kFull - 12);
  ExpectPlan(r.ahead.For(12, at, kSocket), {kFull - 12, due + kMargin, 0}, "socket: threshold");
  ExpectPlan(r.ahead.For(12, at, kTerminal), {1, kForever, due - kLead}, "terminal: unwatched");
  // What the read after the unwatched wait finds tells nothing of when it
  // came: the line is watched for the rest.
  r.ahead.Collected(500, due - kLead);
  ExpectPlan(r.ahead.For(500, due - kLead, kTerminal), kEveryByte, "after the quiet wait");
  ExpectPlan(r.ahead.For(500, due - kLead, kTerminal), kEveryByte, "asked again, no wait");
}

// A read just after a piece came tells when the rest is due: far from the
// end of the block (one that came late), the line is left alone again.
TEST(ReadAheadTest, AFreshReadFarFromTheEndSleepsAgainAndOneCloseToItIsWatched) {
  const struct {
    const char* name;
    int collected;
    ReadPlan terminal;  // relative to the read, at 0
  } cases[] = {
      {"100 to come", kFull - 100, {1, kForever, 100 * kByteUs - kLead}},
      {"4 to come: within the lead", kFull - 4, kEveryByte},
      {"longer than the block before", kFull + 5, kEveryByte},
  };
  for (const auto& c : cases) {
    Reception r;
    r.FirstBlock(kFull, 0);
    const Micros at = r.ended + 50000;
    r.ahead.For(0, r.ended, kTerminal);
    r.ahead.Collected(c.collected, at);
    ReadPlan want = c.terminal;
    if (want.quiet_until != 0) want.quiet_until += at;
    ExpectPlan(r.ahead.For(c.collected, at, kTerminal), want, c.name);
  }
}

// Once a block has been timed from its acknowledgement to its end, the
// next one is slept through from the acknowledgement on: its first bytes
// need no wake-up either.
TEST(ReadAheadTest, BetweenBlocksTheLineIsLeftAloneForAsLongAsTheQuickestAnswer) {
  Reception r;
  r.FirstBlock(kFull, 0);
  const Micros answer = 1000 + kByteUs * kFull;
  r.WatchedBlock(kFull, r.ended + 1000 + 10 * kByteUs, r.ended + answer);
  const Micros acked = r.ended;
  ExpectPlan(r.ahead.For(0, acked, kTerminal), {1, kForever, acked + answer - kLead}, "terminal");
  ExpectPlan(r.ahead.For(0, acked, kSocket), {kFull, acked + answer + kMargin, 0}, "socket");
  // An answer that is late is waited for byte by byte: no wait spins on a
  // deadline gone by.
  ExpectPlan(r.ahead.For(0, acked + answer + kMargin, kSocket), kEveryByte, "socket, overdue");
  ExpectPlan(r.ahead.For(0, acked + answer, kTerminal), kEveryByte, "terminal, overdue");
}

TEST(ReadAheadTest, TheQuickestOfTheLastAnswersCountsAndAnExchangeStartsAnew) {
  Reception r;
  r.FirstBlock(kFull, 0);
  const Micros quick = 52000;
  r.WatchedBlock(kFull, r.ended + 2000, r.ended + quick);
  // A slow answer does not slow the expectation...
  r.WatchedBlock(kFull, r.ended + 2000, r.ended + quick + 30000);
  ExpectPlan(r.ahead.For(0, r.ended, kTerminal), {1, kForever, r.ended + quick - kLead}, "slow one");
  // ...until no answer as quick is among the last ones.
  for (std::size_t i = 1; i < ReadAhead::kAnswersKept; ++i) {
    r.WatchedBlock(kFull, r.ended + 2000, r.ended + quick + 1000);
  }
  ExpectPlan(r.ahead.For(0, r.ended, kTerminal), {1, kForever, r.ended + quick + 1000 - kLead},
             "the quick one forgotten");
  // A quicker one counts at once.
  r.WatchedBlock(kFull, r.ended + 2000, r.ended + quick - 5000);
  ExpectPlan(r.ahead.For(0, r.ended, kTerminal), {1, kForever, r.ended + quick - 5000 - kLead},
             "a quicker one");
  r.ahead.Forget();
  ExpectPlan(r.ahead.For(0, r.ended, kTerminal), kEveryByte, "a new exchange");
}

TEST(ReadAheadTest, ABlockOfAnotherLengthForgetsTheAnswers) {
  Reception r;
  r.FirstBlock(kFull, 0);
  r.WatchedBlock(kFull, r.ended + 2000, r.ended + 52000);
  r.WatchedBlock(kFull, r.ended + 2000, r.ended + 53000);
  r.WatchedBlock(100, r.ended + 2000, r.ended + 11000);
  ExpectPlan(r.ahead.For(0, r.ended, kTerminal), kEveryByte, "a shorter block: no answer timed");
  r.WatchedBlock(100, r.ended + 2000, r.ended + 12000);
  ExpectPlan(r.ahead.For(0, r.ended, kTerminal), {1, kForever, r.ended + 12000 - kLead},
             "the shorter blocks' own answer");
}

// The line's rate is that of the fastest block timed: a block that had a
// pause inside does not slow it.
TEST(ReadAheadTest, APauseInsideABlockDoesNotSlowTheRate) {
  Reception r;
  r.FirstBlock(kFull, 0);
  r.WatchedBlock(kFull, r.ended + 1000, r.ended + 1000 + 1000000);  // a second's pause inside
  r.ahead.For(0, r.ended, kSocket);
  const Micros at = r.ended + 1000;
  r.ahead.Collected(15, at);
  ExpectPlan(r.ahead.For(15, at, kSocket), {kFull - 15, at + kByteUs * (kFull - 15) + kMargin, 0},
             "the fast block's rate");
}

TEST(ReadAheadTest, AShortStretchIsNotTimed) {
  ReadAhead ahead;
  ahead.For(0, 0, kSocket);
  ahead.Collected(2, 0);
  ahead.BlockEnded(40, 3800);  // 38 bytes: too few to time
  ahead.Collected(2, 10000);
  ExpectPlan(ahead.For(2, 10000, kSocket), kEveryByte, "no rate");
}

}  // namespace
}  // namespace tessaly
