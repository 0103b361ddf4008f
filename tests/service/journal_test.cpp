// The journal: a command's row from receipt to end, kept across a reopen;
// a repeated id journaled once; listing by time.
#include "service/journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "support/temp_dir.h"

namespace tessaly::service {
namespace {

using test_support::TempDir;

// Each journal test makes a temporary directory, opens a journal in it and reads rows back through
// Find, Since or Unfinished. Receive has to come first, because Start and End fail for an id that
// was not received. The shared result carries the fixed id c-1842, so a test that stores it must
// have received that id. Journal times are offsets in seconds from this constant, which lets the
// expected values be worked out by hand. The last test checks the conversion between such seconds
// and their text.
constexpr UtcSeconds kBoxingDay = 1798279200;  // 2026-12-26T10:00:00Z

CommandResult SentResult() {
  CommandResult result;
  result.id = "c-1842";
  result.op = "SendProgramAndSetup";
  result.outcome = Outcome::kFailed;
  result.reason = "the controller stopped answering";
  result.messages = {{41, "Link Fail - CNC Fails to Respond"}, {-1, "Data Not Sent"}};
  result.programs = {{"O0042", Outcome::kFailed, "/srv/nc/press07/O0042.NC", 1185,
                      "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}};
  result.started = kBoxingDay + 1;
  result.ended = kBoxingDay + 9;
  return result;
}

// The file name is fixed, so a second call with the same directory reopens the same journal. The
// directory must outlive the journal, whose file lies inside it.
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
    ASSERT_TRUE(journal->End(SentResult())) << journal->Error();
  }
  // The inner scope has destroyed the first journal, so these values come from the file and not
  // from the memory of the object that wrote them.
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

TEST(Journal, ARepeatedIdIsJournaledOnceAndKeepsItsResult) {
  TempDir dir;
  auto journal = OpenIn(dir);
  ASSERT_EQ(journal->Receive("c-1842", "SendProgramAndSetup", "first", kBoxingDay),
            Journal::Receipt::kNew);
  ASSERT_TRUE(journal->End(SentResult()));
  // Op, command and time all differ from the first receipt, so an overwrite of any of them would
  // show below.
  EXPECT_EQ(journal->Receive("c-1842", "ReceiveDirectory", "again", kBoxingDay + 60),
            Journal::Receipt::kSeen);
  const auto entry = journal->Find("c-1842");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->op, "SendProgramAndSetup");
  EXPECT_EQ(entry->command, "first");
  EXPECT_EQ(entry->received, kBoxingDay);
  ASSERT_TRUE(entry->result);
  EXPECT_EQ(*entry->result, SentResult());
  EXPECT_EQ(journal->Since(0).size(), 1u);
}

TEST(Journal, ListsCommandsSinceATimeOldestFirstAndThoseThatNeverEnded) {
  TempDir dir;
  auto journal = OpenIn(dir);
  // Receipts arrive out of time order, so listing them as inserted would fail. Two share the
  // second +10 to cover a tie.
  journal->Receive("c-3", "Mail", "{}", kBoxingDay + 20);
  journal->Receive("c-1", "ReceiveDirectory", "{}", kBoxingDay);
  journal->Receive("c-2", "SendJobSchedule", "{}", kBoxingDay + 10);
  journal->Receive("c-2b", "SendJobSchedule", "{}", kBoxingDay + 10);
  CommandResult ended;
  ended.id = "c-1";
  ended.op = "ReceiveDirectory";
  ended.outcome = Outcome::kCompleted;
  ended.ended = kBoxingDay + 5;
  ASSERT_TRUE(journal->End(ended));

  std::vector<std::string> ids;
  // The bound is inclusive: +10 keeps c-2 and c-2b, while c-1 at +0 drops out.
  for (const JournalEntry& entry : journal->Since(kBoxingDay + 10)) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c-2", "c-2b", "c-3"}));
  ids.clear();
  for (const JournalEntry& entry : journal->Unfinished()) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c-2", "c-2b", "c-3"}));
  // Copied, because the vector that Since returns is gone after this statement.
  const auto first = journal->Since(0).front();
  ASSERT_TRUE(first.result);
  EXPECT_EQ(first.result->outcome, Outcome::kCompleted);
  EXPECT_FALSE(first.result->started);
}

TEST(Journal, AnEndForAnUnknownIdWritesNothing) {
  TempDir dir;
  auto journal = OpenIn(dir);
  // Neither End nor Start creates a row; both report the unknown id through Error.
  EXPECT_FALSE(journal->End(SentResult()));
  EXPECT_EQ(journal->Error(), "no command c-1842 in the journal");
  EXPECT_FALSE(journal->Start("c-1842", kBoxingDay));
  EXPECT_EQ(journal->Error(), "no command c-1842 in the journal");
  EXPECT_TRUE(journal->Since(0).empty());
  // Nothing half-written stays behind for the id's later receipt.
  ASSERT_EQ(journal->Receive("c-1842", "SendProgramAndSetup", "{}", kBoxingDay),
            Journal::Receipt::kNew);
  EXPECT_FALSE(journal->Find("c-1842")->result);
}

TEST(Journal, IsInWalModeSoAReaderCanReadWhileTheServiceWrites) {
  TempDir dir;
  auto journal = OpenIn(dir);
  journal->Receive("c-1", "ReceiveDirectory", "{}", kBoxingDay);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir.path() + "journal.sqlite").c_str(), &reader,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* mode = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  // The text read above belongs to the statement, so it is compared before this. The statement
  // goes before the connection, which sqlite3_close would otherwise refuse to close.
  sqlite3_finalize(mode);
  sqlite3_close(reader);
}

TEST(Journal, AFileThatCannotBeMadeSaysWhy) {
  TempDir dir;
  std::string error;
  // SQLite creates a file but not its parent directory.
  EXPECT_EQ(Journal::Open(dir.path() + "missing/journal.sqlite", error), nullptr);
  EXPECT_EQ(error, dir.path() + "missing/journal.sqlite: unable to open database file");
}

TEST(UtcTime, WritesAndReadsIso8601) {
  struct Case {
    UtcSeconds seconds;
    const char* text;
  };
  // The cases include the last second of a leap day and -1, where division that rounds toward zero
  // would give the wrong day.
  for (const Case& c : {Case{0, "1970-01-01T00:00:00Z"}, Case{kBoxingDay, "2026-12-26T10:00:00Z"},
                        Case{1709251199, "2024-02-29T23:59:59Z"},
                        Case{-1, "1969-12-31T23:59:59Z"}}) {
    EXPECT_EQ(IsoUtc(c.seconds), c.text);
    EXPECT_EQ(ParseIsoUtc(c.text), c.seconds) << c.text;
  }
  // A date alone means midnight, ten hours before 10:00.
  EXPECT_EQ(ParseIsoUtc("2026-12-26"), kBoxingDay - 10 * 3600);
  // Refused here are a day absent from 2025, hour 24, a time without Z, a space for the T, a
  // one-digit month and a signed year.
  for (const char* bad : {"2025-02-29", "2026-12-26T24:00:00Z", "2026-12-26T10:00:00",
                          "2026-12-26 10:00:00Z", "2026-1-26", "+026-12-26", "", "yesterday"}) {
    EXPECT_FALSE(ParseIsoUtc(bad)) << bad;
  }
}

}  // namespace
}  // namespace tessaly::service
