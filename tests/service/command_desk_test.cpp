// The command desk's rules without a broker or a line: a repeated id run
// once and answered again, refusals and cancels before a run kept as ended
// rows, passing refusals (queue full, line down) not kept under the id,
// cancels of waiting, running and unknown commands, hostile payloads while
// a command runs, the journal as the outbox across a restart, and a
// journal held locked by another process.
#include "service/command_desk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tessaly::service {
namespace {

using test_support::TempDir;

constexpr UtcSeconds kBoxingDay = 1798279200;  // 2026-12-26T10:00:00Z

// Everything the desk hands its transport, each result and state with the
// ticket it got.
class RecordingSink final : public DeskSink {
 public:
  Ticket PublishResult(const CommandResult& result) override {
    results.push_back(result);
    result_tickets.push_back(++last_ticket);
    return last_ticket;
  }
  Ticket PublishState(const StateEvent& state) override {
    states.push_back(state);
    return ++last_ticket;
  }
  Ticket PublishProgress(const ProgressEvent& progress) override {
    progress_ids.push_back(progress.id);
    return 0;
  }
  Ticket PublishDirectory(const DirectoryEvent&) override { return ++last_ticket; }
  void Ended(const CommandResult& result) override { logged.push_back(result.id); }
  void Note(const std::string& text) override { notes.push_back(text); }

  // "id outcome: reason" of each result published.
  std::vector<std::string> Said() const {
    std::vector<std::string> said;
    for (const CommandResult& result : results) {
      said.push_back(result.id + " " + std::string(host::OutcomeName(result.outcome)) +
                     (result.reason.empty() ? "" : ": " + result.reason));
    }
    return said;
  }

  std::vector<CommandResult> results;
  std::vector<Ticket> result_tickets;
  std::vector<StateEvent> states;
  std::vector<std::string> progress_ids;
  std::vector<std::string> logged;
  std::vector<std::string> notes;
  Ticket last_ticket = 0;
};

// Runs each command at once as completed, or as cancelled once Cancel was
// pressed; `during` stands for what the transport hands the desk while the
// export runs.
class FakeRunner final : public CommandRunning {
 public:
  CommandResult Run(const Command& command) override {
    ran.push_back(command.id);
    cancelled_ = false;
    if (during) std::exchange(during, nullptr)();
    CommandResult result;
    result.id = command.id;
    result.op = std::string(OpName(command.op));
    result.outcome = cancelled_ ? ExportOutcome::kCancelled : ExportOutcome::kCompleted;
    result.reason = cancelled_ ? "cancelled by the user" : "";
    result.started = kBoxingDay;
    result.ended = kBoxingDay + 1;
    return result;
  }
  void Cancel() override { cancelled_ = true; }

  std::vector<std::string> ran;
  std::function<void()> during;

 private:
  bool cancelled_ = false;
};

std::vector<std::string> Ids(const std::optional<std::vector<JournalEntry>>& entries) {
  std::vector<std::string> ids;
  for (const JournalEntry& entry : entries.value()) ids.push_back(entry.id);
  return ids;
}

std::string Directory(const std::string& id) { return R"({"id":")" + id + R"(","op":"ReceiveDirectory"})"; }

class CommandDeskTest : public ::testing::Test {
 protected:
  CommandDeskTest() { Open(); }

  // The service (re)started on the same journal: a new desk and transport.
  void Open() {
    desk_.reset();
    journal_.reset();
    std::string error;
    journal_ = Journal::Open(dir_.path() + "journal.sqlite", error, 10);
    ASSERT_NE(journal_, nullptr) << error;
    sink_ = RecordingSink();
    desk_ = std::make_unique<CommandDesk>("press07", *journal_, line_, runner_, sink_,
                                          [] { return kBoxingDay; });
    ASSERT_TRUE(desk_->Start());
  }

  // Each command received runs to its end.
  void RunAll() {
    while (desk_->Waiting()) desk_->RunNext();
  }

  // The row's outcome ("" while it has none); "none" when there is no row.
  std::string Row(const std::string& id) {
    const std::optional<JournalEntry> entry = journal_->Find(id);
    if (!entry) return "none";
    return entry->result ? std::string(host::OutcomeName(entry->result->outcome)) : "";
  }

  TempDir dir_;
  std::int64_t now_ms_ = 0;
  std::optional<std::string> line_down_;
  LineKeeper line_{[this] { return line_down_; }, [] {}, [] { return std::optional<std::string>(); },
                   [this] { return now_ms_; }};
  FakeRunner runner_;
  RecordingSink sink_;
  std::unique_ptr<Journal> journal_;
  std::unique_ptr<CommandDesk> desk_;
};

TEST_F(CommandDeskTest, ARepeatedIdRunsOnceAndIsAnsweredWithItsResultAgain) {
  line_.Start();
  desk_->Received(Directory("c-1"));
  RunAll();
  desk_->Received(Directory("c-1"));
  desk_->Received(R"({"id":"c-1","op":"Mail"})");  // a refusal under a known id: the known answer
  RunAll();
  EXPECT_EQ(runner_.ran, std::vector<std::string>{"c-1"});
  ASSERT_EQ(sink_.results.size(), 3u);
  EXPECT_EQ(sink_.results[1], sink_.results[0]);
  EXPECT_EQ(sink_.results[2], sink_.results[0]);
  EXPECT_EQ(sink_.logged, std::vector<std::string>{"c-1"});
}

// A refusal and a cancel before the run are ended rows: listed with their
// outcome, answered again under their id, and never said to have failed
// when the service starts again.
TEST_F(CommandDeskTest, ARefusalAndACancelBeforeTheRunAreEndedAndStayAnswered) {
  line_.Start();
  runner_.during = [this] {
    desk_->Received(Directory("c-waits"));
    desk_->CancelAsked(R"({"id":"c-waits"})");
  };
  desk_->Received(R"({"id":"c-bad","op":"Format"})");
  desk_->Received(Directory("c-runs"));
  RunAll();
  EXPECT_EQ(sink_.Said(), (std::vector<std::string>{"c-bad refused: unknown op \"Format\"",
                                                    "c-waits cancelled: cancelled before it ran",
                                                    "c-runs completed"}));
  EXPECT_EQ(Row("c-bad"), "refused");
  EXPECT_EQ(Row("c-waits"), "cancelled");
  Open();
  desk_->Received(R"({"id":"c-bad","op":"Format"})");
  desk_->Received(Directory("c-waits"));
  const std::vector<std::string> said = sink_.Said();
  // Published again once (the broker had none of them), then answered.
  EXPECT_EQ(std::count(said.begin(), said.end(), "c-bad refused: unknown op \"Format\""), 2);
  EXPECT_EQ(std::count(said.begin(), said.end(), "c-waits cancelled: cancelled before it ran"), 2);
  for (const std::string& line : said) EXPECT_EQ(line.find("failed"), std::string::npos) << line;
  EXPECT_EQ(runner_.ran, std::vector<std::string>{"c-runs"});
}

// The queue full and the line down pass: the command is told so and kept
// under no id, so that the same id tried again runs.
TEST_F(CommandDeskTest, APassingRefusalKeepsNothingUnderTheId) {
  line_.Start();
  runner_.during = [this] {
    for (int i = 1; i <= 101; ++i) desk_->Received(Directory("w-" + std::to_string(i)));
  };
  desk_->Received(Directory("c-1"));
  desk_->RunNext();
  EXPECT_EQ(sink_.Said(), (std::vector<std::string>{"w-101 refused: queue full", "c-1 completed"}));
  EXPECT_EQ(Row("w-101"), "none");
  RunAll();
  desk_->Received(Directory("w-101"));
  RunAll();
  EXPECT_EQ(runner_.ran.back(), "w-101");

  line_down_ = "127.0.0.1:4001: Connection refused";
  line_.Failed();
  desk_->Received(Directory("c-down"));
  RunAll();
  EXPECT_EQ(sink_.Said().back(), "c-down refused: the line is down: 127.0.0.1:4001: Connection refused");
  EXPECT_EQ(Row("c-down"), "none");
  line_down_.reset();
  now_ms_ += 1000;
  line_.Serve();
  desk_->Received(Directory("c-down"));
  RunAll();
  EXPECT_EQ(runner_.ran.back(), "c-down");
  EXPECT_EQ(Row("c-down"), "completed");
}

struct CancelCase {
  const char* name;
  std::string payload;
  std::string said;  // the result published for the cancel
};

class CancelOfNoCommand : public CommandDeskTest, public ::testing::WithParamInterface<CancelCase> {};

// A cancel that names no waiting or running command is answered, never
// passed over in silence, and keeps nothing under its id.
TEST_P(CancelOfNoCommand, IsRefusedWithTheReason) {
  line_.Start();
  desk_->CancelAsked(GetParam().payload);
  EXPECT_EQ(sink_.Said(), std::vector<std::string>{GetParam().said});
  EXPECT_EQ(Row("c-9"), "none");
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, CancelOfNoCommand,
    ::testing::Values(
        CancelCase{"UnknownId", R"({"id":"c-9"})", "c-9 refused: cancel refused: no command c-9 waits or runs"},
        CancelCase{"NotJson", "c-9", " refused: cancel refused: the command is not JSON (at byte 1)"},
        CancelCase{"IdBeyondADouble", R"({"id":1e999})",
                   " refused: cancel refused: the command cannot be read: a number beyond a double's range"},
        CancelCase{"UnknownField", R"({"id":"c-9","now":true})",
                   " refused: cancel refused: unknown field \"now\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandDeskTest, ACancelStopsTheRunningCommandAndAnswersOneThatEndedWithItsResult) {
  line_.Start();
  runner_.during = [this] { desk_->CancelAsked(R"({"id":"c-1"})"); };
  desk_->Received(Directory("c-1"));
  RunAll();
  desk_->CancelAsked(R"({"id":"c-1"})");
  EXPECT_EQ(sink_.Said(), (std::vector<std::string>{"c-1 cancelled: cancelled by the user",
                                                    "c-1 cancelled: cancelled by the user"}));
  EXPECT_EQ(Row("c-1"), "cancelled");
}

// Payloads no JSON reader holds, arriving while a command runs: each is
// refused, the running command goes on, and the next one runs.
TEST_F(CommandDeskTest, HostilePayloadsDuringARunAreRefusedAndTheRunGoesOn) {
  line_.Start();
  const std::vector<std::string> hostile = {
      R"({"id":"c-h1","op":"SendJobSchedule","job":1e999})",
      R"({"id":"c-h2","op":"SendJobSchedule","job":18446744073709551616})",
      R"({"id":"c-h3","op":"DeleteSingleProgramAndSetup","number":-1.8e308})",
      std::string("{\"id\":\"c-h4\",\"op\":\"Mail\"\0}", 26)};
  runner_.during = [this, &hostile] {
    for (const std::string& payload : hostile) desk_->Received(payload);
    desk_->CancelAsked(R"({"id":1e999})");
  };
  desk_->Received(Directory("c-1"));
  desk_->Received(Directory("c-2"));
  RunAll();
  EXPECT_EQ(runner_.ran, (std::vector<std::string>{"c-1", "c-2"}));
  const std::vector<std::string> said = sink_.Said();
  ASSERT_EQ(said.size(), 7u);
  EXPECT_EQ(said[0], " refused: the command cannot be read: a number beyond a double's range");
  EXPECT_EQ(said[1], "c-h2 refused: \"job\" must be an integer from 0 to 9999");
  EXPECT_EQ(said[2], " refused: the command cannot be read: a number beyond a double's range");
  EXPECT_EQ(said[3], " refused: the command is not JSON (at byte 25)");
  EXPECT_EQ(said[4], " refused: cancel refused: the command cannot be read: a number beyond a double's range");
  EXPECT_EQ(Row("c-h2"), "refused");
  EXPECT_EQ(said[5], "c-1 completed");
  EXPECT_EQ(said[6], "c-2 completed");
}

// Results stay in the journal until the broker has them: a new connection
// sends what the transport no longer holds, a restart sends every one the
// broker never acknowledged, and none the broker has.
TEST_F(CommandDeskTest, TheJournalIsTheOutboxAcrossConnectionsAndRestarts) {
  line_.Start();
  for (const char* id : {"c-1", "c-2", "c-3"}) desk_->Received(Directory(id));
  RunAll();
  ASSERT_EQ(sink_.results.size(), 3u);
  desk_->Acknowledged(sink_.result_tickets[1]);  // c-2
  // The transport still holds c-1 and c-3: a new connection repeats only the state.
  const std::size_t states = sink_.states.size();
  desk_->Connected();
  EXPECT_EQ(sink_.results.size(), 3u);
  ASSERT_EQ(sink_.states.size(), states + 1);
  EXPECT_EQ(sink_.states.back().link, LineState::kIdle);
  Open();
  EXPECT_EQ(sink_.Said(), (std::vector<std::string>{"c-1 completed", "c-3 completed"}));
  desk_->Acknowledged(sink_.result_tickets[0]);
  desk_->Acknowledged(sink_.result_tickets[1]);
  Open();
  EXPECT_EQ(sink_.Said(), std::vector<std::string>{});
}

// A command the service stopped on ends as failed at the next start; one
// that ended is never said to have failed later.
TEST_F(CommandDeskTest, ACommandTheServiceStoppedOnEndsAsFailedAtTheNextStart) {
  journal_->Receive("c-lost", "ReceiveDirectory", Directory("c-lost"), kBoxingDay);
  journal_->Start("c-lost", kBoxingDay);
  Open();
  EXPECT_EQ(sink_.Said(), std::vector<std::string>{"c-lost failed: the service stopped before the command ended"});
  Open();
  EXPECT_EQ(sink_.Said(), std::vector<std::string>{"c-lost failed: the service stopped before the command ended"});
  desk_->Acknowledged(sink_.result_tickets[0]);
  Open();
  EXPECT_EQ(sink_.Said(), std::vector<std::string>{});
}

// Another process holds the journal's write lock while a command ends:
// its result waits (unpublished) until the journal takes it, and is never
// turned into a failure.
TEST_F(CommandDeskTest, AResultTheJournalDoesNotTakeWaitsForItAndIsNeverLostNorContradicted) {
  line_.Start();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_.path() + "journal.sqlite").c_str(), &other), SQLITE_OK);
  runner_.during = [other] { sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); };
  desk_->Received(Directory("c-1"));
  desk_->RunNext();
  desk_->RunNext();
  EXPECT_EQ(sink_.Said(), std::vector<std::string>{});
  EXPECT_EQ(std::ranges::count(sink_.notes, "the journal did not take the result of c-1 (database is "
                                            "locked); it is published once the journal has it"),
            1);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  desk_->RunNext();
  EXPECT_EQ(sink_.Said(), std::vector<std::string>{"c-1 completed"});
  EXPECT_EQ(Row("c-1"), "completed");
  Open();
  EXPECT_EQ(sink_.Said(), std::vector<std::string>{"c-1 completed"});
}

// A journal held by another process while the line runs: nothing waits
// for it then (a command that comes is refused for the while, and may come
// again), and what the broker acknowledged meanwhile is noted after the run.
TEST_F(CommandDeskTest, WhileTheLineRunsNothingWaitsForTheJournal) {
  line_.Start();
  desk_->Received(Directory("c-1"));
  desk_->RunNext();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_.path() + "journal.sqlite").c_str(), &other), SQLITE_OK);
  runner_.during = [this, other] {
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(journal_->Patience(), 0);
    desk_->Received(Directory("c-3"));
    desk_->Acknowledged(sink_.result_tickets[0]);  // c-1
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  };
  desk_->Received(Directory("c-2"));
  desk_->RunNext();
  sqlite3_close(other);
  EXPECT_EQ(journal_->Patience(), 10);
  EXPECT_EQ(sink_.Said(), (std::vector<std::string>{
                              "c-1 completed",
                              "c-3 refused: the journal refused the command: database is locked",
                              "c-2 completed"}));
  desk_->RunNext();
  EXPECT_EQ(Ids(journal_->Outbox()), std::vector<std::string>{"c-2"});
  desk_->Received(Directory("c-3"));
  RunAll();
  EXPECT_EQ(runner_.ran.back(), "c-3");
}

TEST_F(CommandDeskTest, AStopEndsTheWaitingCommandsAndSaysOffline) {
  line_.Start();
  runner_.during = [this] {
    desk_->Received(Directory("c-2"));
    desk_->Received(Directory("c-3"));
  };
  desk_->Received(Directory("c-1"));
  desk_->RunNext();
  desk_->Stop();
  EXPECT_EQ(sink_.Said(), (std::vector<std::string>{"c-1 completed",
                                                    "c-2 cancelled: the service stopped before it ran",
                                                    "c-3 cancelled: the service stopped before it ran"}));
  EXPECT_EQ(Row("c-3"), "cancelled");
  EXPECT_EQ(runner_.ran, std::vector<std::string>{"c-1"});
  EXPECT_EQ(sink_.states.back().link, LineState::kOffline);
}

// Whoever ends a command that names its user (a cancel while it waits, the
// service stopping, a start after the service died on it), its result says
// who sent it, and so does the same result answered again.
TEST_F(CommandDeskTest, EveryResultOfACommandNamesTheUserWhoSentIt) {
  const auto from = [](const std::string& id, const std::string& user) {
    return R"({"id":")" + id + R"(","op":"ReceiveDirectory","user":")" + user + R"("})";
  };
  line_.Start();
  runner_.during = [&] {
    desk_->Received(from("c-waits", "bob"));
    desk_->CancelAsked(R"({"id":"c-waits"})");
    desk_->Received(from("c-stopped", "carol"));
  };
  desk_->Received(Directory("c-runs"));
  desk_->RunNext();
  desk_->Stop();
  journal_->Receive("c-died", "ReceiveDirectory", "{}", kBoxingDay, "dave");
  Open();
  desk_->Received(from("c-waits", "bob"));
  std::map<std::string, std::set<std::string>> users;
  for (const CommandResult& result : sink_.results) users[result.id].insert(result.user);
  users.erase("c-runs");
  EXPECT_EQ(users, (std::map<std::string, std::set<std::string>>{
                       {"c-waits", {"bob"}}, {"c-stopped", {"carol"}}, {"c-died", {"dave"}}}));
}

}  // namespace
}  // namespace tessaly::service
