// The line keeper on a clock the test moves: it opens the line, says why it
// is down, and opens it again after the back-off.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/line_keeper.h"

namespace tessaly::service {
namespace {

// A line whose opens fail while `down` is set and that has gone while
// `gone` is, on a clock the test moves.
struct FakeLine {
  std::int64_t now = 0;
  std::optional<std::string> down;
  std::optional<std::string> gone;
  std::vector<std::int64_t> opened_at;
  int closes = 0;
  int checks = 0;
  LineKeeper keeper{[this] {
                      opened_at.push_back(now);
                      return down;
                    },
                    [this] { ++closes; },
                    [this] {
                      ++checks;
                      return gone;
                    },
                    [this] { return now; }};

  // Moves the clock to each deadline in turn until `until`.
  void RunUntil(std::int64_t until) {
    while (keeper.NextDeadlineMs() <= until) {
      now = keeper.NextDeadlineMs();
      keeper.Serve();
    }
    now = until;
  }
};

TEST(LineKeeper, ReopensAfterAFailureWithTheBackoffWhileItSaysWhyItIsDown) {
  FakeLine line;
  line.keeper.Start();
  EXPECT_TRUE(line.keeper.Up());
  EXPECT_EQ(line.keeper.Reason(), "");
  line.down = "127.0.0.1:4001: Connection refused";
  line.now = 5000;
  line.keeper.Failed();  // closed, and tried again at once
  EXPECT_EQ(line.closes, 1);
  EXPECT_FALSE(line.keeper.Up());
  EXPECT_EQ(line.keeper.Reason(), "127.0.0.1:4001: Connection refused");
  line.RunUntil(5000 + 1000 + 2000 + 4000 + 8000 + 16000 + 32000 + 60000 + 60000);
  EXPECT_EQ(line.opened_at, (std::vector<std::int64_t>{0, 5000, 6000, 8000, 12000, 20000, 36000,
                                                       68000, 128000, 188000}));
  line.down.reset();
  line.RunUntil(line.now + 60000);
  EXPECT_TRUE(line.keeper.Up());
  EXPECT_EQ(line.keeper.Reason(), "");
  // Up again, the next failure starts from one second.
  line.down = "gone";
  line.keeper.Failed();
  EXPECT_EQ(line.keeper.NextDeadlineMs(), line.now + 1000);
}

TEST(LineKeeper, ALineThatDropsBetweenCommandsIsDownWithWhyAndOpenedAgainAfterTheBackoff) {
  FakeLine line;
  line.keeper.Start();
  line.keeper.CheckLine();  // still there: nothing changes
  EXPECT_TRUE(line.keeper.Up());
  EXPECT_EQ(line.closes, 0);
  line.gone = "127.0.0.1:4001: the device server closed the connection";
  line.down = "127.0.0.1:4001: Connection refused";
  line.now = 5000;
  line.keeper.CheckLine();
  EXPECT_EQ(line.closes, 1);
  EXPECT_FALSE(line.keeper.Up());
  // Why it went, until the first open after the back-off says more.
  EXPECT_EQ(line.keeper.Reason(), "127.0.0.1:4001: the device server closed the connection");
  EXPECT_EQ(line.keeper.NextDeadlineMs(), 6000);
  EXPECT_EQ(line.opened_at, (std::vector<std::int64_t>{0}));
  line.keeper.CheckLine();  // a line that is down is not asked
  EXPECT_EQ(line.checks, 2);
  EXPECT_EQ(line.closes, 1);
  line.RunUntil(6000);
  EXPECT_EQ(line.keeper.Reason(), "127.0.0.1:4001: Connection refused");
  line.down.reset();
  line.gone.reset();
  line.RunUntil(8000);
  EXPECT_EQ(line.opened_at, (std::vector<std::int64_t>{0, 6000, 8000}));
  EXPECT_TRUE(line.keeper.Up());
  EXPECT_EQ(line.keeper.Reason(), "");
}

TEST(LineKeeper, ALineThatNeverOpenedIsDownFromTheStart) {
  FakeLine line;
  line.down = "/dev/ttyUSB0: No such file or directory";
  line.keeper.Start();
  EXPECT_FALSE(line.keeper.Up());
  EXPECT_EQ(line.keeper.NextDeadlineMs(), 1000);
  EXPECT_EQ(line.closes, 0);
}

}  // namespace
}  // namespace tessaly::service
