// The journal: a command's row from receipt to end, kept across a reopen;
// a repeated id journaled once; listing in the order received; the outbox
// of results the broker has not acknowledged; a file another process holds
// locked, one made before the outbox, and one that is damaged.
#include "service/journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "support/damaged_journal.h"
#include "support/temp_dir.h"

namespace tessaly::service {
namespace {

using test_support::TempDir;

constexpr UtcSeconds kBoxingDay = 1798279200;  // 2026-12-26T10:00:00Z

// The result that ends c-1842 in several tests. It carries messages, a program and both times, so
// comparing a read-back entry with a fresh call also checks that the nested lists survive storage.
// End looks for a row with this id, so a test has to Receive c-1842 before it can end it.
CommandResult SentResult() {
  CommandResult result;
  result.id = "c-1842";
  result.op = "SendProgramAndSetup";
  result.outcome = ExportOutcome::kFailed;
  result.reason = "the controller stopped answering";
  result.messages = {{41, "Link Fail - CNC Fails to Respond"}, {-1, "Data Not Sent"}};
  result.programs = {{"O0042", ProgramOutcome::kFailed, "/srv/nc/press07/O0042.NC", 1185,
                      "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}};
  // The same second the reopen test hands to Start, so the row's start and the result's start
  // agree there.
  result.started = kBoxingDay + 1;
  result.ended = kBoxingDay + 9;
  return result;
}

// The file name is fixed, so a second call with the same directory reopens the same journal.
// ASSERT_NE cannot be used in a function that returns a value; a failed open is therefore recorded
// with its reason, and the null pointer goes back to the caller.
std::unique_ptr<Journal> OpenIn(const TempDir& dir) {
  std::string error;
  auto journal = Journal::Open(dir.path() + "journal.sqlite", error);
  EXPECT_NE(journal, nullptr) << error;
  return journal;
}

TEST(Journal, KeepsACommandFromReceiptToEndAcrossAReopen) {
  TempDir dir;
  const std::string command = R"({"id":"c-1842","op":"SendProgramAndSetup","program":"O0042"})";
  {
    // The inner scope destroys this journal before the next one opens, so what is checked after it
    // has come from the file and not from memory.
    auto journal = OpenIn(dir);
    ASSERT_EQ(journal->Receive("c-1842", "SendProgramAndSetup", command, kBoxingDay),
              Journal::Receipt::kNew);
    const auto received = journal->Find("c-1842");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->command, command);
    EXPECT_EQ(received->received, kBoxingDay);
    EXPECT_FALSE(received->started);
    EXPECT_FALSE(received->result);
    ASSERT_TRUE(journal->Start("c-1842", kBoxingDay + 1)) << journal->Error();
    EXPECT_EQ(journal->Find("c-1842")->started, kBoxingDay + 1);
    // End takes no time of its own: the end is the one the result carries.
    ASSERT_TRUE(journal->End(SentResult())) << journal->Error();
  }
  auto reopened = OpenIn(dir);
  const auto entry = reopened->Find("c-1842");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->op, "SendProgramAndSetup");
  EXPECT_EQ(entry->command, command);
  EXPECT_EQ(entry->received, kBoxingDay);
  EXPECT_EQ(entry->started, kBoxingDay + 1);
  ASSERT_TRUE(entry->result);
  EXPECT_EQ(*entry->result, SentResult());
  EXPECT_FALSE(reopened->Find("c-9999"));
}

// The id alone decides whether a command is new. The second receipt differs in op, text and time,
// and none of the three may replace what the first one stored.
TEST(Journal, ARepeatedIdIsJournaledOnceAndKeepsItsResult) {
  TempDir dir;
  auto journal = OpenIn(dir);
  ASSERT_EQ(journal->Receive("c-1842", "SendProgramAndSetup", "first", kBoxingDay),
            Journal::Receipt::kNew);
  ASSERT_TRUE(journal->End(SentResult()));
  EXPECT_EQ(journal->Receive("c-1842", "ReceiveDirectory", "again", kBoxingDay + 60),
            Journal::Receipt::kSeen);
  const auto entry = journal->Find("c-1842");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->op, "SendProgramAndSetup");
  EXPECT_EQ(entry->command, "first");
  EXPECT_EQ(entry->received, kBoxingDay);
  ASSERT_TRUE(entry->result);
  EXPECT_EQ(*entry->result, SentResult());
  // Zero is the epoch, earlier than the rows here, so Since(0) lists the whole journal; one entry
  // shows the repeat added no row.
  EXPECT_EQ(journal->Since(0)->size(), 1u);
}

// The user is kept in two places a reader may look: on the row from the moment of receipt, and in
// the result, whether that is reached through Find or through the outbox.
TEST(Journal, KeepsTheUserWhoSentACommandForEachOfItsResults) {
  TempDir dir;
  auto journal = OpenIn(dir);
  ASSERT_EQ(journal->Receive("c-1842", "SendProgramAndSetup", "{}", kBoxingDay, "alice"),
            Journal::Receipt::kNew);
  EXPECT_EQ(journal->Find("c-1842")->user, "alice");
  CommandResult result = SentResult();
  result.user = "alice";
  ASSERT_TRUE(journal->End(result)) << journal->Error();
  EXPECT_EQ(journal->Find("c-1842")->result->user, "alice");
  EXPECT_EQ(journal->Outbox()->front().result->user, "alice");
}

std::vector<std::string> Ids(const std::optional<std::vector<JournalEntry>>& entries) {
  std::vector<std::string> ids;
  // value() throws when the listing failed, so a read error fails the test instead of passing for
  // an empty list.
  for (const JournalEntry& entry : entries.value()) ids.push_back(entry.id);
  return ids;
}

// The clock was stepped back after c-3: the rows stay in the order they
// came, and a listing from a time starts at the first row received then or
// later, hiding none after it.
TEST(Journal, ListsCommandsInTheOrderReceivedAndThoseThatNeverEnded) {
  TempDir dir;
  auto journal = OpenIn(dir);
  journal->Receive("c-3", "Mail", "{}", kBoxingDay + 20);
  journal->Receive("c-1", "ReceiveDirectory", "{}", kBoxingDay);
  journal->Receive("c-2", "SendJobSchedule", "{}", kBoxingDay + 10);
  // Received in the same second as c-2: the order of receipt has to settle the tie, since the time
  // cannot.
  journal->Receive("c-2b", "SendJobSchedule", "{}", kBoxingDay + 10);
  CommandResult ended;
  ended.id = "c-1";
  ended.op = "ReceiveDirectory";
  ended.outcome = ExportOutcome::kCompleted;
  ended.ended = kBoxingDay + 5;
  ASSERT_TRUE(journal->End(ended));

  // c-3, at +20, is the first row at or after +10, so the listing starts there and takes in c-1
  // although that one came at +0. A plain filter on the time would have dropped c-1.
  EXPECT_EQ(Ids(journal->Since(kBoxingDay + 10)), (std::vector<std::string>{"c-3", "c-1", "c-2", "c-2b"}));
  EXPECT_EQ(Ids(journal->Since(kBoxingDay + 1)), (std::vector<std::string>{"c-3", "c-1", "c-2", "c-2b"}));
  // One second past the latest row, so there is no row to start from and the list is empty, which
  // is not an error.
  EXPECT_EQ(Ids(journal->Since(kBoxingDay + 21)), std::vector<std::string>{});
  EXPECT_EQ(Ids(journal->Unfinished()), (std::vector<std::string>{"c-3", "c-2", "c-2b"}));
  journal->Receive("c-4", "Mail", "{}", kBoxingDay + 15);
  EXPECT_EQ(Ids(journal->Since(kBoxingDay + 15)), (std::vector<std::string>{"c-3", "c-1", "c-2", "c-2b", "c-4"}));
  // Index 1 is c-1, the second received. It was ended without a Start, so its result has an
  // outcome but no start time.
  const auto first = journal->Since(0)->at(1);
  ASSERT_TRUE(first.result);
  EXPECT_EQ(first.result->outcome, ExportOutcome::kCompleted);
  EXPECT_FALSE(first.result->started);
}

// A command refused or cancelled before it ran has no start and no end of
// its own, and has ended all the same: its outcome is its result.
TEST(Journal, ACommandThatNeverRanHasEndedWithItsOutcome) {
  TempDir dir;
  {
    auto journal = OpenIn(dir);
    for (const char* id : {"c-refused", "c-cancelled"}) {
      ASSERT_EQ(journal->Receive(id, "ReceiveDirectory", "{}", kBoxingDay), Journal::Receipt::kNew);
    }
    const CommandResult refused =
        BareResult("c-refused", "ReceiveDirectory", ExportOutcome::kRefused, "unknown field \"x\"");
    const CommandResult cancelled =
        BareResult("c-cancelled", "ReceiveDirectory", ExportOutcome::kCancelled, "cancelled before it ran");
    ASSERT_TRUE(journal->End(refused)) << journal->Error();
    ASSERT_TRUE(journal->End(cancelled)) << journal->Error();
  }
  auto journal = OpenIn(dir);
  // The outcome has to decide this: a test for a missing end time would list both commands as
  // unfinished.
  EXPECT_EQ(Ids(journal->Unfinished()), std::vector<std::string>{});
  const auto refused = journal->Find("c-refused");
  ASSERT_TRUE(refused && refused->result);
  EXPECT_EQ(*refused->result,
            BareResult("c-refused", "ReceiveDirectory", ExportOutcome::kRefused, "unknown field \"x\""));
  EXPECT_EQ(journal->Find("c-cancelled")->result->outcome, ExportOutcome::kCancelled);
}

TEST(Journal, KeepsEachResultInTheOutboxUntilTheBrokerHasIt) {
  TempDir dir;
  {
    auto journal = OpenIn(dir);
    for (const char* id : {"c-1", "c-2", "c-3"}) journal->Receive(id, "Mail", "{}", kBoxingDay);
    // Ended in the reverse of the order received, so that the next check can tell the two apart:
    // the outbox follows receipt, c-1 before c-2. c-3 has no result yet and so is not in it.
    for (const char* id : {"c-2", "c-1"}) ASSERT_TRUE(journal->End(BareResult(id, "Mail", ExportOutcome::kCompleted, "")));
    EXPECT_EQ(Ids(journal->Outbox()), (std::vector<std::string>{"c-1", "c-2"}));
    ASSERT_TRUE(journal->Acknowledged("c-1")) << journal->Error();
  }
  auto reopened = OpenIn(dir);
  // The acknowledgement is stored too: after a reopen c-1 stays out, while c-2 still waits with
  // its outcome.
  EXPECT_EQ(Ids(reopened->Outbox()), std::vector<std::string>{"c-2"});
  EXPECT_EQ(reopened->Outbox()->front().result->outcome, ExportOutcome::kCompleted);
}

// The row of a command refused for a passing reason goes, so that the same
// id may come again; a row that has ended stays.
TEST(Journal, ForgetsOnlyACommandThatHasNotEnded) {
  TempDir dir;
  auto journal = OpenIn(dir);
  journal->Receive("c-1", "Mail", "{}", kBoxingDay);
  journal->Receive("c-2", "Mail", "{}", kBoxingDay);
  ASSERT_TRUE(journal->End(BareResult("c-2", "Mail", ExportOutcome::kCompleted, "")));
  ASSERT_TRUE(journal->Forget("c-1")) << journal->Error();
  // Forgetting an ended command reports success yet removes nothing, so a true return does not
  // mean that the row is gone.
  ASSERT_TRUE(journal->Forget("c-2")) << journal->Error();
  EXPECT_EQ(Ids(journal->Since(0)), std::vector<std::string>{"c-2"});
  // With its row gone c-1 counts as new again, where a row still present would have given kSeen.
  EXPECT_EQ(journal->Receive("c-1", "Mail", "again", kBoxingDay + 1), Journal::Receipt::kNew);
}

TEST(Journal, AnEndForAnUnknownIdWritesNothing) {
  TempDir dir;
  auto journal = OpenIn(dir);
  // SentResult has messages and a program besides its outcome, so a failed End has several things
  // it could wrongly leave behind.
  EXPECT_FALSE(journal->End(SentResult()));
  EXPECT_EQ(journal->Error(), "no command c-1842 in the journal");
  EXPECT_FALSE(journal->Start("c-1842", kBoxingDay));
  EXPECT_EQ(journal->Error(), "no command c-1842 in the journal");
  EXPECT_TRUE(journal->Since(0)->empty());
  // Nothing half-written stays behind for the id's later receipt.
  ASSERT_EQ(journal->Receive("c-1842", "SendProgramAndSetup", "{}", kBoxingDay),
            Journal::Receipt::kNew);
  EXPECT_FALSE(journal->Find("c-1842")->result);
}

TEST(Journal, IsInWalModeSoAReaderCanReadWhileTheServiceWrites) {
  TempDir dir;
  auto journal = OpenIn(dir);
  journal->Receive("c-1", "ReceiveDirectory", "{}", kBoxingDay);
  // A second connection, opened while the journal still holds its own. WAL mode is recorded in the
  // database file, so a fresh connection reports what the journal set.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir.path() + "journal.sqlite").c_str(), &reader,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* mode = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  // Finalized after the comparison, because the column text belongs to the statement, and before
  // the close, because sqlite3_close refuses a connection with open statements.
  sqlite3_finalize(mode);
  sqlite3_close(reader);
}

// Another process (sqlite3 in a shell, say) holds the write lock: a write
// waits its patience, fails saying so, and succeeds once the lock is gone.
TEST(Journal, AFileHeldLockedRefusesWritesUntilItIsFree) {
  TempDir dir;
  std::string error;
  // A short patience, so the two writes that must fail do so quickly.
  auto journal = Journal::Open(dir.path() + "journal.sqlite", error, 10);
  ASSERT_NE(journal, nullptr) << error;
  journal->Receive("c-1", "Mail", "{}", kBoxingDay);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() + "journal.sqlite").c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once; a plain BEGIN would take no lock until its first
  // statement.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(journal->End(BareResult("c-1", "Mail", ExportOutcome::kCompleted, "")));
  EXPECT_EQ(journal->Error(), "database is locked");
  EXPECT_EQ(journal->Receive("c-2", "Mail", "{}", kBoxingDay), Journal::Receipt::kFailed);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // The same End that was refused above now succeeds, so the refusal left c-1 unended and the
  // caller can simply try again.
  EXPECT_TRUE(journal->End(BareResult("c-1", "Mail", ExportOutcome::kCompleted, ""))) << journal->Error();
  EXPECT_EQ(journal->Find("c-1")->result->outcome, ExportOutcome::kCompleted);
}

// A journal written before results waited in it: its rows count as
// delivered, and new ones use the outbox.
TEST(Journal, AJournalFromBeforeTheOutboxGetsIt) {
  TempDir dir;
  sqlite3* old = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() + "journal.sqlite").c_str(), &old), SQLITE_OK);
  // This table has no column for the user and nothing about delivery, so opening the journal has
  // to add what is lacking without losing c-old.
  ASSERT_EQ(sqlite3_exec(old,
                         "CREATE TABLE commands(seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, "
                         "op TEXT NOT NULL, command TEXT NOT NULL, received TEXT NOT NULL, "
                         "started TEXT, ended TEXT, outcome TEXT, reason TEXT NOT NULL DEFAULT '');"
                         "INSERT INTO commands(id, op, command, received, ended, outcome) VALUES"
                         "('c-old', 'Mail', '{}', '2026-12-26T10:00:00Z', '2026-12-26T10:00:01Z', "
                         "'completed');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(old);
  auto journal = OpenIn(dir);
  // c-old has an outcome and no acknowledgement, yet must not be sent again.
  EXPECT_EQ(Ids(journal->Outbox()), std::vector<std::string>{});
  journal->Receive("c-new", "Mail", "{}", kBoxingDay);
  ASSERT_TRUE(journal->End(BareResult("c-new", "Mail", ExportOutcome::kCompleted, ""))) << journal->Error();
  EXPECT_EQ(Ids(journal->Outbox()), std::vector<std::string>{"c-new"});
  EXPECT_EQ(journal->Find("c-old")->user, "");
}

// A damaged file is an error, never an empty journal.
TEST(Journal, ADamagedFileIsAnErrorWhenRead) {
  TempDir dir;
  test_support::WriteDamagedJournal(dir, "journal.sqlite");
  std::string error;
  auto journal = Journal::Open(dir.path() + "journal.sqlite", error);
  // Opening succeeds in spite of the damage, which shows at the first read: Since then gives no
  // list at all, as distinct from an empty one.
  ASSERT_NE(journal, nullptr) << error;
  EXPECT_FALSE(journal->Since(0));
  EXPECT_EQ(journal->Error(), "database disk image is malformed");
}

TEST(Journal, AFileThatCannotBeMadeSaysWhy) {
  TempDir dir;
  std::string error;
  // SQLite creates a missing file but not a missing directory. With no journal to ask for its
  // Error(), the reason comes back through the argument, led by the path.
  EXPECT_EQ(Journal::Open(dir.path() + "missing/journal.sqlite", error), nullptr);
  EXPECT_EQ(error, dir.path() + "missing/journal.sqlite: unable to open database file");
}

TEST(UtcTime, WritesAndReadsIso8601) {
  struct Case {
    UtcSeconds seconds;
    const char* text;
  };
  // Each pair is checked in both directions. 1709251199 is the last second of a leap day. -1 needs
  // division that rounds down: it is second 86399 of the day before the epoch, where rounding
  // toward zero would land on the wrong day.
  for (const Case& c : {Case{0, "1970-01-01T00:00:00Z"}, Case{kBoxingDay, "2026-12-26T10:00:00Z"},
                        Case{1709251199, "2024-02-29T23:59:59Z"},
                        Case{-1, "1969-12-31T23:59:59Z"}}) {
    EXPECT_EQ(IsoUtc(c.seconds), c.text);
    EXPECT_EQ(ParseIsoUtc(c.text), c.seconds) << c.text;
  }
  // A date alone means midnight UTC, ten hours before kBoxingDay.
  EXPECT_EQ(ParseIsoUtc("2026-12-26"), kBoxingDay - 10 * 3600);
  // In turn: a leap day in a common year, hour 24, no Z, a space for the T, a one-digit month, a
  // sign that a lenient number parser would accept, nothing, and a word.
  for (const char* bad : {"2025-02-29", "2026-12-26T24:00:00Z", "2026-12-26T10:00:00",
                          "2026-12-26 10:00:00Z", "2026-1-26", "+026-12-26", "", "yesterday"}) {
    EXPECT_FALSE(ParseIsoUtc(bad)) << bad;
  }
}

}  // namespace
}  // namespace tessaly::service
