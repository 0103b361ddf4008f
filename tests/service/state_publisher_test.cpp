// The state published once per change, with the time it began.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/payloads.h"
#include "service/state_publisher.h"

namespace tessaly::service {
namespace {

// Moves one publisher through idle, busy, down and offline against a clock the test sets by hand,
// and compares the payloads it sends. Eight calls give six payloads: the repeated idle and busy
// calls send nothing, while the republish sends the last payload again.
TEST(StatePublisher, PublishesEachChangeOnceWithItsTime) {
  std::vector<std::string> sent;
  UtcSeconds now = 1798279200;  // 2026-12-26T10:00:00Z
  StatePublisher state("press07", [&sent](const StateEvent& s) { sent.push_back(StatePayload(s)); },
                       [&now] { return now; });
  state.Idle();
  now += 5;
  // A repeat sends nothing, so sent[1] is already the busy state, and the moved clock shows there
  // as 10:00:05Z.
  state.Idle();
  state.Busy("c-1", "ReceiveDirectory");
  state.Busy("c-1", "ReceiveDirectory");
  now += 1;
  state.Down("gone");
  // A changed reason alone is enough for another payload.
  state.Down("still gone");
  state.Offline();
  now += 60;
  state.Republish();  // a new connection: the same state, from the same time
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[5], sent[4]);
  EXPECT_EQ(sent[0], R"({"machine":"press07","link":"idle","command":null,"op":null,"reason":null,)"
                     R"("since":"2026-12-26T10:00:00Z"})");
  EXPECT_EQ(sent[1], R"({"machine":"press07","link":"busy","command":"c-1",)"
                     R"("op":"ReceiveDirectory","reason":null,"since":"2026-12-26T10:00:05Z"})");
  EXPECT_NE(sent[2].find(R"("link":"down","command":null,"op":null,"reason":"gone","since":"2026-12-26T10:00:06Z")"),
            std::string::npos);
  EXPECT_NE(sent[3].find(R"("reason":"still gone")"), std::string::npos);
  EXPECT_NE(sent[4].find(R"("link":"offline","command":null,"op":null,"reason":null)"),
            std::string::npos);
}

}  // namespace
}  // namespace tessaly::service
