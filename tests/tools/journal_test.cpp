// tessaly-dnc journal: a journal written as the service writes it, listed
// as text and as JSON lines, from a time on, found through the machine's
// file, and every way the listing is refused.
#include "journal_listing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "service/journal.h"
#include "support/damaged_journal.h"
#include "support/temp_dir.h"

namespace tessaly::host {
namespace {

using service::CommandResult;
using service::UtcSeconds;
using test_support::TempDir;

// The tests' times count in seconds from this moment, so the expected texts can be worked out: +
// 60 prints as 10:01:00Z, + 3600 as 11:00:00Z and + 7200 as 12:00:00Z.
constexpr UtcSeconds kBoxingDay = 1798279200;  // 2026-12-26T10:00:00Z
// The text listing prints the first twelve digits of this, 9f86d081884c, and the JSON listing
// prints it whole.
constexpr std::string_view kDigest =
    "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// List fills this by position, so the order of the members must match its return statement.
struct Listing {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the command inside the test process with string streams for its two outputs, so each test
// can compare both exactly and apart from each other.
Listing List(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunJournal(args, out, err);
  return {status, out.str(), err.str()};
}

// Four commands: a send that completed, a receive that failed on one
// program, one still waiting, and one that started and never ended.
void WriteJournal(const std::string& path) {
  std::string error;
  // The handle goes when the function returns, before a test lists the same file. A failed ASSERT
  // here leaves only this helper; called from SetUp, it also keeps the test body from running.
  const auto journal = service::Journal::Open(path, error);
  ASSERT_NE(journal, nullptr) << error;
  ASSERT_EQ(journal->Receive("c-1", "SendProgramAndSetup", R"({"id":"c-1","op":"SendProgramAndSetup","program":"O0042"})", kBoxingDay),
            service::Journal::Receipt::kNew);
  // No Start comes before this End: the result itself carries the start (+ 1) and the end (+ 9),
  // which the listings show as 10:00:01Z and 10:00:09Z.
  CommandResult sent{"c-1", "SendProgramAndSetup", ExportOutcome::kCompleted, "", {},
                     {{"O0042", ProgramOutcome::kCompleted, "/srv/nc/press07/O0042.NC", 1185, std::string(kDigest)}},
                     kBoxingDay + 1, kBoxingDay + 9};
  ASSERT_TRUE(journal->End(sent)) << journal->Error();
  ASSERT_EQ(journal->Receive("c-2", "ReceiveProgramAndSetup", "{}", kBoxingDay + 60),
            service::Journal::Receipt::kNew);
  // The two messages cover both forms of a code: 28 is printed in brackets after its text, -1 is
  // not printed. The line feed in the second must come out as \x0A, or it would break the
  // listing's line. O0002 has no path, size or digest, so its line ends after the outcome.
  CommandResult received{"c-2", "ReceiveProgramAndSetup", ExportOutcome::kFailed, "Data Not Received",
                         {{28, "Link Fail - Check Sum Error"}, {-1, "two\nlines"}},
                         {{"O0001", ProgramOutcome::kCompleted, "recv/O0001", 12, std::string(kDigest)},
                          {"O0002", ProgramOutcome::kFailed, "", 0, ""}},
                         kBoxingDay + 61, kBoxingDay + 70};
  ASSERT_TRUE(journal->End(received)) << journal->Error();
  // A hostile id cannot reach the terminal as a control sequence.
  ASSERT_EQ(journal->Receive("c-3\x1B[2J", "Mail", "{}", kBoxingDay + 3600),
            service::Journal::Receipt::kNew);
  ASSERT_EQ(journal->Receive("c-4", "ReceiveDirectory", "{}", kBoxingDay + 7200),
            service::Journal::Receipt::kNew);
  // Start without End is what makes c-4 "running"; c-3, which is only received, stays "waiting".
  ASSERT_TRUE(journal->Start("c-4", kBoxingDay + 7201)) << journal->Error();
}

class JournalListing : public ::testing::Test {
 protected:
  // Each test gets a fresh fixture and so its own four rows, which lets one test add to them
  // without disturbing another. The file has the name that --work-dir looks for.
  void SetUp() override { WriteJournal(dir_.path() + "journal.sqlite"); }
  TempDir dir_;
};

TEST_F(JournalListing, TextHasACommandALineAndItsMessagesAndProgramsUnderIt) {
  const Listing listing = List({"--work-dir", dir_.path()});
  EXPECT_EQ(listing.status, 0) << listing.err;
  // The second column is the time a command ended, with a dash while it has none. The start time
  // is not in the text listing at all; only the JSON test can check it.
  EXPECT_EQ(listing.out,
            "2026-12-26T10:00:00Z  2026-12-26T10:00:09Z  c-1  SendProgramAndSetup  completed\n"
            "    O0042  completed  1185 bytes  sha256 9f86d081884c  /srv/nc/press07/O0042.NC\n"
            "2026-12-26T10:01:00Z  2026-12-26T10:01:10Z  c-2  ReceiveProgramAndSetup  "
            "failed: Data Not Received\n"
            "    ! Link Fail - Check Sum Error (28)\n"
            "    ! two\\x0Alines\n"
            "    O0001  completed  12 bytes  sha256 9f86d081884c  recv/O0001\n"
            "    O0002  failed\n"
            "2026-12-26T11:00:00Z  -  c-3\\x1B[2J  Mail  waiting (or stopped)\n"
            "2026-12-26T12:00:00Z  -  c-4  ReceiveDirectory  running (or stopped)\n");
  EXPECT_EQ(listing.err, "");
}

TEST_F(JournalListing, JsonHasEveryFieldOfTheRowOneObjectALine) {
  // A bare day counts from early enough to take in the 10:00:00Z row, so the filter drops none of
  // the four.
  const Listing listing = List({"--work-dir", dir_.path(), "--json", "--since", "2026-12-26"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  std::istringstream lines(listing.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // This must be fatal, since rows[0] and rows[3] are indexed below.
  ASSERT_EQ(rows.size(), 4u) << listing.out;
  // The command is the received text kept as a JSON string, with its quotes escaped, not an object
  // nested in the row.
  EXPECT_EQ(rows[0],
            R"({"id":"c-1","op":"SendProgramAndSetup",)"
            R"("command":"{\"id\":\"c-1\",\"op\":\"SendProgramAndSetup\",\"program\":\"O0042\"}",)"
            R"("received":"2026-12-26T10:00:00Z","started":"2026-12-26T10:00:01Z",)"
            R"("ended":"2026-12-26T10:00:09Z","outcome":"completed","reason":"","messages":[],)"
            R"("programs":[{"name":"O0042","outcome":"completed","path":"/srv/nc/press07/O0042.NC",)"
            R"("bytes":1185,"sha256":")" + std::string(kDigest) + R"("}]})");
  // For a command that has not ended, "ended" and "outcome" are null, while the reason is an empty
  // string and both lists are empty arrays.
  EXPECT_EQ(rows[3],
            R"({"id":"c-4","op":"ReceiveDirectory","command":"{}","received":"2026-12-26T12:00:00Z",)"
            R"("started":"2026-12-26T12:00:01Z","ended":null,"outcome":null,"reason":"",)"
            R"("messages":[],"programs":[]})");
}

TEST_F(JournalListing, SinceListsWhatWasReceivedFromThatTimeOn) {
  // The limit is inclusive: c-3 was received at exactly 11:00:00Z and is listed.
  const Listing listing = List({"--work-dir", dir_.path(), "--since", "2026-12-26T11:00:00Z"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_EQ(listing.out,
            "2026-12-26T11:00:00Z  -  c-3\\x1B[2J  Mail  waiting (or stopped)\n"
            "2026-12-26T12:00:00Z  -  c-4  ReceiveDirectory  running (or stopped)\n");
  EXPECT_EQ(List({"--work-dir", dir_.path(), "--since", "2027-01-01"}).out, "");
}

// The clock was stepped back an hour after c-late: the listing keeps the
// order the commands came in, and from a time on it shows every row after
// the first one received then or later.
TEST_F(JournalListing, AClockSteppedBackNeitherReordersNorHidesRows) {
  {
    std::string error;
    const auto journal = service::Journal::Open(dir_.path() + "journal.sqlite", error);
    ASSERT_NE(journal, nullptr) << error;
    // Received at 13:00:00Z; the next row, at 2 * 3600 + 60 seconds, comes in after it but is
    // stamped 12:01:00Z.
    journal->Receive("c-late", "Mail", "{}", kBoxingDay + 3 * 3600);
    journal->Receive("c-after", "Mail", "{}", kBoxingDay + 2 * 3600 + 60);
    // This result is given no times, so the row has an outcome and still a dash for its end.
    ASSERT_TRUE(journal->End(service::BareResult("c-after", "Mail", ExportOutcome::kRefused, "\"from\" is missing")))
        << journal->Error();
  }
  // 12:30 lies between the two stamps. c-late is the first row at or past it, so c-after is listed
  // too despite its 12:01, while c-4 at 12:00 came in before c-late and is left out.
  const Listing listing = List({"--work-dir", dir_.path(), "--since", "2026-12-26T12:30:00Z"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_EQ(listing.out,
            "2026-12-26T13:00:00Z  -  c-late  Mail  waiting (or stopped)\n"
            "2026-12-26T12:01:00Z  -  c-after  Mail  refused: \"from\" is missing\n");
}

// A damaged journal is an error, not an empty listing.
TEST_F(JournalListing, ADamagedJournalIsAnError) {
  dir_.MakeDirectory("damaged");
  test_support::WriteDamagedJournal(dir_, "damaged/journal.sqlite");
  const Listing listing = List({"--work-dir", dir_.path() + "damaged"});
  EXPECT_EQ(listing.status, 1);
  // The words after the path are SQLite's own for a corrupt file.
  EXPECT_EQ(listing.err, "tessaly-dnc journal: " + dir_.path() +
                             "damaged/journal.sqlite: database disk image is malformed\n");
  EXPECT_EQ(listing.out, "");
}

// The machine's file names the journal; its [mqtt] table (whose password
// file only the service may read) is not read.
TEST_F(JournalListing, TheMachineFileNamesTheJournal) {
  dir_.MakeDirectory("work");
  // The work directory holds no journal.sqlite, so the listing succeeds only if the name comes
  // from [journal] and is taken relative to work_dir.
  WriteJournal(dir_.path() + "work/audit.sqlite");
  dir_.Write("press07.toml", "machine = \"press07\"\nport = \"COM1\"\nwork_dir = \"" + dir_.path() +
                                 "work\"\nprogram_dir = \"p/\"\njob_dir = \"j/\"\n"
                                 "[mqtt]\nurl = \"mqtt://broker\"\nprefix = \"plant1/dnc\"\n"
                                 "username = \"press07\"\npassword_file = \"/nowhere/secret\"\n"
                                 "[journal]\npath = \"audit.sqlite\"\n");
  const Listing listing = List({"--machine", dir_.path() + "press07.toml", "--since", "2026-12-26T12:00:00Z"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_EQ(listing.out, "2026-12-26T12:00:00Z  -  c-4  ReceiveDirectory  running (or stopped)\n");
}

TEST_F(JournalListing, RefusalsSayWhy) {
  dir_.MakeDirectory("empty");
  dir_.Write("bad.toml", "machine = \"press07\"\nport = 7\n");
  const std::string try_help = "\ntry: tessaly-dnc journal --help\n";
  // Each case holds the arguments, the exit status and the whole error text. Status 2 is for
  // options or a machine file that cannot be used, 1 for a journal that is not there. The hint to
  // try --help follows only the errors in the options.
  const std::vector<std::tuple<std::vector<std::string>, int, std::string>> cases = {
      {{"--work-dir", dir_.path(), "--since", "yesterday"}, 2,
       "tessaly-dnc journal: --since yesterday: not a UTC time like 2026-12-26T10:00:00Z or a "
       "day like 2026-12-26" + try_help},
      {{"--work-dir", dir_.path(), "--since", "2026-02-30"}, 2,
       "tessaly-dnc journal: --since 2026-02-30: not a UTC time like 2026-12-26T10:00:00Z or a "
       "day like 2026-12-26" + try_help},
      {{}, 2, "tessaly-dnc journal: give the machine's --work-dir DIR or its --machine FILE (one "
              "of them)" + try_help},
      {{"--work-dir", "a", "--machine", "b"}, 2,
       "tessaly-dnc journal: give the machine's --work-dir DIR or its --machine FILE (one of "
       "them)" + try_help},
      {{"--work-dir", dir_.path(), "extra"}, 2, "tessaly-dnc journal: unknown option extra" + try_help},
      {{"--machine", dir_.path() + "bad.toml"}, 2,
       dir_.path() + "bad.toml:2:8: \"port\" must be a string\n"},
      {{"--work-dir", dir_.path() + "empty"}, 1,
       "tessaly-dnc journal: no journal at " + dir_.path() +
           "empty/journal.sqlite (the service makes it when it starts)\n"},
  };
  for (const auto& [args, status, err] : cases) {
    const Listing listing = List(args);
    // The expected error is printed on a mismatch to tell which case failed.
    EXPECT_EQ(listing.status, status) << err;
    EXPECT_EQ(listing.err, err);
    EXPECT_EQ(listing.out, "");
  }
  // Looking made no journal where there was none.
  EXPECT_FALSE(dir_.Exists("empty/journal.sqlite"));
}

}  // namespace
}  // namespace tessaly::host
