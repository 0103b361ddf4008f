// The console's parts without a network: the login limit and sessions on
// a manual clock, the fleet as the services' events make it, the metrics
// it gives, and the event streams' gathering, keep-alives and ends.
#include <gtest/gtest.h>

#include <thread>

#include "web/event_hub.h"
#include "web/fleet.h"
#include "web/login_guard.h"
#include "web/metrics.h"
#include "web/sessions.h"

namespace tessaly::web {
namespace {

// Checks the console's parts in one process, with time under the tests' control wherever it
// matters. The login guard and the sessions read a lambda over a local counter of milliseconds,
// while the fleet and the metrics are handed their time as an argument. The fleet tests feed Sent
// and Apply with JSON built by State and Result, then read the outcome back through Machine,
// Machines, Command and Figures. Only the event hub runs on real time, so its waits are either
// very short or ended by an event or a close.
constexpr service::UtcSeconds kBoxingDay = 1798279200;  // 2026-12-26T10:00:00Z

TEST(LoginGuard, FiveWrongPasswordsWithinAMinuteLockTheUserOutForAMinute) {
  std::int64_t now = 0;
  // The lambda holds `now` by reference, so assigning to it moves the guard's clock without any
  // sleep.
  LoginGuard guard([&] { return now; });
  for (int i = 0; i < 4; ++i) guard.Failed("alice");
  EXPECT_FALSE(guard.Locked("alice"));
  // The last millisecond at which the four failures at 0 still count, so this fifth one locks. The
  // lock then runs from the fifth failure: still held at 119,998 and gone at 119,999.
  now = 59'999;
  guard.Failed("alice");
  EXPECT_TRUE(guard.Locked("alice"));
  EXPECT_FALSE(guard.Locked("bob"));
  now += 59'999;
  EXPECT_TRUE(guard.Locked("alice"));
  now += 1;
  EXPECT_FALSE(guard.Locked("alice"));
}

TEST(LoginGuard, OldFailuresAndARightPasswordStartTheCountAgain) {
  std::int64_t now = 0;
  LoginGuard guard([&] { return now; });
  for (int i = 0; i < 4; ++i) guard.Failed("alice");
  now = 60'000;  // the first four are a minute old
  guard.Failed("alice");
  EXPECT_FALSE(guard.Locked("alice"));
  // With the failure at 60,000 this makes four, one short of a lock. If Succeeded did not clear
  // them, the failure after it would be the fifth and lock alice out.
  for (int i = 0; i < 3; ++i) guard.Failed("alice");
  guard.Succeeded("alice");
  guard.Failed("alice");
  EXPECT_FALSE(guard.Locked("alice"));
}

TEST(Sessions, ATokenNamesItsUserUntilLogoutOrTwelveHours) {
  std::int64_t now = 0;
  Sessions sessions([&] { return now; });
  const std::string alice = sessions.Open("alice");
  const std::string bob = sessions.Open("bob");
  EXPECT_EQ(alice.size(), 64u);
  EXPECT_NE(alice, bob);
  EXPECT_EQ(sessions.UserOf(alice), "alice");
  // A token with its first character cut off must match nothing, so lookup is by the whole token.
  EXPECT_FALSE(sessions.UserOf(alice.substr(1)));
  EXPECT_FALSE(sessions.UserOf(""));
  sessions.Close(bob);
  EXPECT_FALSE(sessions.UserOf(bob));
  // The lifetime excludes its end: the token works one millisecond before kLifetimeMs and is
  // refused exactly at it.
  now = Sessions::kLifetimeMs - 1;
  EXPECT_EQ(sessions.UserOf(alice), "alice");
  now += 1;
  EXPECT_FALSE(sessions.UserOf(alice));
}

// A state event as a service sends it. Without a command the field is an explicit null, and only a
// "down" link carries a reason.
Json State(const std::string& link, const Json& command = nullptr) {
  return Json{{"machine", "press07"}, {"link", link}, {"command", command}, {"op", nullptr},
              {"reason", link == "down" ? Json("port gone") : Json(nullptr)}, {"since", "2026-12-26T10:00:00Z"}};
}

// A result whose single program shares the command's outcome. The nine seconds between start and
// end and the 1185 bytes come back as figures in the metrics test, and the program's text is there
// so that a test can see it dropped.
Json Result(const std::string& id, const std::string& op, const std::string& outcome) {
  return Json{{"id", id},         {"op", op},
              {"outcome", outcome}, {"reason", ""},
              {"messages", Json::array()},
              {"programs", Json::array({Json{{"name", "O0042"}, {"outcome", outcome}, {"path", "/p/O0042"},
                                             {"bytes", 1185}, {"sha256", "ab"}, {"text", "O0042\n"}}})},
              {"started", "2026-12-26T10:00:00Z"}, {"ended", "2026-12-26T10:00:09Z"}};
}

TEST(Fleet, EachMachineShowsItsStateProgressResultAndDirectory) {
  Fleet fleet;
  EXPECT_FALSE(fleet.Known("press07"));
  // Commands are recorded before any event from the machine arrives, and both begin as "sent". The
  // state event naming c-1 then turns only that one to "running".
  fleet.Sent("c-1", "press07", "SendProgramAndSetup", "paula");
  fleet.Sent("c-2", "press07", "ReceiveDirectory", "otto");
  EXPECT_EQ(fleet.Command("c-1"), (Json{{"id", "c-1"}, {"state", "sent"}}));
  ASSERT_TRUE(fleet.Apply("press07", Topic::kState, State("busy", "c-1"), kBoxingDay));
  EXPECT_EQ(fleet.Command("c-1"), (Json{{"id", "c-1"}, {"state", "running"}}));
  EXPECT_EQ(fleet.Machine("press07")->at("pending"),
            (Json::array({Json{{"id", "c-1"}, {"op", "SendProgramAndSetup"}, {"user", "paula"}, {"state", "running"}},
                          Json{{"id", "c-2"}, {"op", "ReceiveDirectory"}, {"user", "otto"}, {"state", "sent"}}})));
  const Json progress = {{"id", "c-1"}, {"op", "SendProgramAndSetup"}, {"bytes", 512}, {"size", 1185}};
  fleet.Apply("press07", Topic::kProgress, progress, kBoxingDay);
  EXPECT_EQ(fleet.Machine("press07")->at("progress"), progress);
  const Json directory = {{"programs", Json::array({Json{{"name", "O0042"}, {"comment", "<b>"}}})},
                          {"count", 1}, {"remaining", 99}, {"memory", 30000}};
  fleet.Apply("press07", Topic::kDirectory, directory, kBoxingDay);
  ASSERT_TRUE(fleet.Apply("press07", Topic::kResult, Result("c-1", "SendProgramAndSetup", "completed"), kBoxingDay));
  const Json machine = *fleet.Machine("press07");
  // A result alone does not free the machine: link and command stay as the last state event gave
  // them until the next one.
  EXPECT_EQ(machine["link"], "busy");
  EXPECT_EQ(machine["command"], "c-1");
  EXPECT_TRUE(machine["progress"].is_null()) << "the result ends the command's progress";
  EXPECT_FALSE(machine["last_result"]["programs"][0].contains("text")) << "texts stay in the archive";
  EXPECT_EQ(machine["directory"], directory);
  EXPECT_EQ(fleet.Command("c-1")->at("outcome"), "completed");
  EXPECT_EQ(machine["pending"].size(), 1u) << "c-1 has its result";
  // The list of machines carries the directory's totals without its programs, which only the
  // single machine's view holds.
  const Json listed = fleet.Machines();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0]["directory"].contains("programs"));
  EXPECT_EQ(listed[0]["directory"]["remaining"], 99);
  // Progress repeated after the result must not linger: once the idle state is applied, none is
  // shown.
  fleet.Apply("press07", Topic::kProgress, progress, kBoxingDay);
  fleet.Apply("press07", Topic::kState, State("idle"), kBoxingDay);
  EXPECT_TRUE(fleet.Machine("press07")->at("progress").is_null());
  EXPECT_FALSE(fleet.Command("c-unknown"));
  EXPECT_FALSE(fleet.Apply("press07", Topic::kState, Json::array(), kBoxingDay));
}

TEST(Fleet, AResultDeliveredTwiceCountsOnceAndTheMetricsSayIt) {
  Fleet fleet;
  fleet.Apply("press07", Topic::kState, State("idle"), kBoxingDay);
  fleet.Apply("press08", Topic::kState, State("down"), kBoxingDay);
  EXPECT_TRUE(fleet.Apply("press07", Topic::kResult, Result("c-1", "SendProgramAndSetup", "completed"), kBoxingDay));
  // The repeat is refused by returning false and must leave the figures alone. Counted twice,
  // press07 would show 2 completed sends and 2370 bytes sent.
  EXPECT_FALSE(fleet.Apply("press07", Topic::kResult, Result("c-1", "SendProgramAndSetup", "completed"), kBoxingDay));
  EXPECT_TRUE(fleet.Apply("press07", Topic::kResult, Result("c-2", "ReceiveProgramAndSetup", "failed"), kBoxingDay));
  // The same id on another machine is another command.
  EXPECT_TRUE(fleet.Apply("press08", Topic::kResult, Result("c-1", "Mail", "refused"), kBoxingDay));
  // Sixty seconds after 10:00:00 is 51 after the results' end at 10:00:09, and each command ran 9.
  // The failed receive still adds its 1185 bytes, while Mail on press08 adds none in either
  // direction.
  EXPECT_EQ(MetricsText(fleet.Figures(), kBoxingDay + 60),
            "# HELP tessaly_dnc_up 1 while the machine's state is idle or busy, 0 when down or offline\n"
            "# TYPE tessaly_dnc_up gauge\n"
            "tessaly_dnc_up{machine=\"press07\"} 1\n"
            "tessaly_dnc_up{machine=\"press08\"} 0\n"
            "# HELP tessaly_dnc_busy 1 while the machine runs a command\n"
            "# TYPE tessaly_dnc_busy gauge\n"
            "tessaly_dnc_busy{machine=\"press07\"} 0\n"
            "tessaly_dnc_busy{machine=\"press08\"} 0\n"
            "# HELP tessaly_dnc_commands_total Results received, by op and outcome\n"
            "# TYPE tessaly_dnc_commands_total counter\n"
            "tessaly_dnc_commands_total{machine=\"press07\",op=\"ReceiveProgramAndSetup\",outcome=\"failed\"} 1\n"
            "tessaly_dnc_commands_total{machine=\"press07\",op=\"SendProgramAndSetup\",outcome=\"completed\"} 1\n"
            "tessaly_dnc_commands_total{machine=\"press08\",op=\"Mail\",outcome=\"refused\"} 1\n"
            "# HELP tessaly_dnc_bytes_total Program bytes sent to and received from the controller\n"
            "# TYPE tessaly_dnc_bytes_total counter\n"
            "tessaly_dnc_bytes_total{machine=\"press07\",direction=\"sent\"} 1185\n"
            "tessaly_dnc_bytes_total{machine=\"press07\",direction=\"received\"} 1185\n"
            "tessaly_dnc_bytes_total{machine=\"press08\",direction=\"sent\"} 0\n"
            "tessaly_dnc_bytes_total{machine=\"press08\",direction=\"received\"} 0\n"
            "# HELP tessaly_dnc_last_command_seconds How long the last command ran\n"
            "# TYPE tessaly_dnc_last_command_seconds gauge\n"
            "tessaly_dnc_last_command_seconds{machine=\"press07\"} 9\n"
            "tessaly_dnc_last_command_seconds{machine=\"press08\"} 9\n"
            "# HELP tessaly_dnc_seconds_since_last_result Seconds since the machine's last result\n"
            "# TYPE tessaly_dnc_seconds_since_last_result gauge\n"
            "tessaly_dnc_seconds_since_last_result{machine=\"press07\"} 51\n"
            "tessaly_dnc_seconds_since_last_result{machine=\"press08\"} 51\n");
}

TEST(EventHub, AStreamGathersWhatCameKeepsAliveAndEnds) {
  EventHub hub;
  const auto stream = hub.Subscribe();
  // An empty string means the wait ran out with the stream still open; nullopt means it has ended.
  // Callers must tell the two apart.
  EXPECT_EQ(stream->Next(std::chrono::milliseconds(1)), "");
  hub.Publish(ServerSentEvent("state", R"({"machine":"press07"})"));
  hub.Publish(ServerSentEvent("progress", R"({"machine":"press08"})"));
  // Both events were waiting, so one call returns them joined in the order published.
  EXPECT_EQ(stream->Next(std::chrono::seconds(5)),
            "event: state\ndata: {\"machine\":\"press07\"}\n\nevent: progress\ndata: {\"machine\":\"press08\"}\n\n");
  // Close may come before or during the wait, and Next must give nullopt either way. The thread
  // has to be joined before it is destroyed, or the program terminates.
  std::thread closer([&] { hub.Close(); });
  EXPECT_EQ(stream->Next(std::chrono::minutes(1)), std::nullopt);
  closer.join();
  // Subscribing to a closed hub still gives a stream, but one already ended; an open one would
  // return an empty string after the minute.
  EXPECT_EQ(hub.Subscribe()->Next(std::chrono::minutes(1)), std::nullopt);
}

TEST(EventHub, AStreamThatFallsBehindEndsAndTheOthersGoOn) {
  EventHub hub;
  const auto slow = hub.Subscribe();
  const std::string event = ServerSentEvent("progress", std::string(1024, 'x'));
  // Nothing reads `slow` here, so its backlog grows with each publish. An event is 1048 bytes,
  // 1024 of data and 24 of framing, and the `<=` carries the total published past kMostPending.
  for (std::size_t sent = 0; sent <= EventStream::kMostPending; sent += event.size()) {
    hub.Publish(event);
    if (sent == 0) {
      // Subscribed after the first event, so it receives only the second: a stream gets no events
      // from before it began.
      const auto quick = hub.Subscribe();
      hub.Publish(event);
      EXPECT_EQ(quick->Next(std::chrono::seconds(5)), event);
    }
  }
  // The end replaces the backlog: the reader gets nullopt, not the events gathered before the
  // limit was passed.
  EXPECT_EQ(slow->Next(std::chrono::seconds(5)), std::nullopt);
}

}  // namespace
}  // namespace tessaly::web
