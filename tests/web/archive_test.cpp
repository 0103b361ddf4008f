// The archive on SQLite and, in a throwaway cluster that the test starts
// from Debian's postgresql package, on PostgreSQL: a result delivered
// twice stored once, program texts stored once by SHA-256 (a controller's
// Latin-1 given back byte for byte), the history's filters newest first
// with its total, a result found by its id, and the CSV of a page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "support/temp_dir.h"
#include "web/archive.h"
#include "web/history_routes.h"
#include "host/sha256.h"

namespace tessaly::web {
namespace {

using test_support::TempDir;

// The cluster of pg_cluster.sh, for the whole test program.
class PostgresCluster {
 public:
  // The static is built on the first call, so a run without PostgreSQL tests starts no server. It
  // is destroyed at program exit, which stops the one that all the tests shared.
  static PostgresCluster& Instance() {
    static PostgresCluster cluster;
    return cluster;
  }
  // The server is stopped before its directory is removed, as it still works on the files there.
  // An empty URI means that the start did not succeed, and an empty dir_ that no directory was
  // made.
  ~PostgresCluster() {
    if (!uri_.empty()) std::system((Script() + " stop " + dir_ + " > /dev/null 2>&1").c_str());
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // "" when there is no PostgreSQL to start (skipped), else its URI.
  const std::string& Uri() const { return uri_; }
  // Kept apart from an empty URI so that SetUp can tell two cases: not installed skips the test,
  // while a failed start fails it.
  bool Missing() const { return missing_; }

 private:
  PostgresCluster() {
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it may change; afterwards
    // the pattern is the directory's path.
    std::string pattern = "/tmp/tessaly-pg-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    FILE* started = ::popen((Script() + " start " + dir_).c_str(), "r");
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, started) != nullptr;
    // pclose waits for the script and returns a wait status, not the exit code itself, so the code
    // has to be taken out with the macros. Exit code 77 is the script's word for no PostgreSQL; a
    // status of 0 is a normal exit with success.
    const int status = ::pclose(started);
    missing_ = WIFEXITED(status) && WEXITSTATUS(status) == 77;
    // The URI is the first line the script prints, without its newline. If there is no newline,
    // find gives npos and substr keeps the whole line.
    if (read && status == 0) uri_ = std::string(line).substr(0, std::string(line).find('\n'));
  }
  static std::string Script() { return TESSALY_PG_CLUSTER; }

  std::string dir_;
  std::string uri_;
  bool missing_ = false;
};

enum class Backend { kSqlite, kPostgres };

class ArchiveTest : public ::testing::TestWithParam<Backend> {
 protected:
  // On SQLite each test has a new file in its own temporary directory. The PostgreSQL cluster
  // outlives the tests, so there the tables of the test before have to be dropped before the
  // archive is opened. A skip or a failed ASSERT in here keeps the test body from running.
  void SetUp() override {
    std::string error;
    std::unique_ptr<SqlDatabase> database;
    if (GetParam() == Backend::kSqlite) {
      database = OpenSqlite(dir_.path() + "archive.sqlite", error);
    } else {
      PostgresCluster& cluster = PostgresCluster::Instance();
      if (cluster.Missing()) GTEST_SKIP() << "Debian's postgresql is not installed";
      ASSERT_FALSE(cluster.Uri().empty()) << "the cluster did not start";
      database = OpenPostgres(cluster.Uri(), error);
      ASSERT_NE(database, nullptr) << error;
      // Each test on an archive of its own.
      for (const char* table : {"program_versions", "programs", "texts", "results"}) {
        // IF EXISTS lets the first test pass, which finds a database without these tables.
        ASSERT_TRUE(database->Run(std::string("DROP TABLE IF EXISTS ") + table, {})) << database->Error();
      }
    }
    ASSERT_NE(database, nullptr) << error;
    // The connection moves into the archive, so after this line it can be reached only through
    // archive_.
    archive_ = Archive::Open(std::move(database), error);
    ASSERT_NE(archive_, nullptr) << error;
  }

  // Builds a result as a machine would report it. The digest is that of the program's name, which
  // serves as a stable value, and no text goes with it. The start is the same for all of them;
  // tests set the order through the end time.
  static Json Result(const std::string& id, const std::string& op, const std::string& outcome,
                     const std::string& ended, const std::string& program = "O0042", const std::string& user = "") {
    Json result = {{"id", id},
                   {"op", op},
                   {"outcome", outcome},
                   {"reason", outcome == "completed" ? "" : "Link Fail - CNC Fails to Respond"},
                   {"messages", Json::array({Json{{"code", 41}, {"text", "Link Fail"}}})},
                   {"programs", Json::array({Json{{"name", program}, {"outcome", outcome}, {"path", "/srv/nc/" + program},
                                                  {"bytes", 12}, {"sha256", host::Sha256Hex(program)}}})},
                   {"started", "2026-12-26T09:59:00Z"},
                   {"ended", ended}};
    // Without a user the key is left out, not stored as an empty string.
    if (!user.empty()) result["user"] = user;
    return result;
  }

  std::vector<std::string> Ids(const HistoryFilter& filter) {
    const std::optional<HistoryPage> page = archive_->History(filter);
    EXPECT_TRUE(page) << archive_->Error();
    std::vector<std::string> ids;
    // The id alone does not name a result, since two machines may use the same one; the machine
    // goes in front.
    for (const Json& result : page->results) ids.push_back(result["machine"].get<std::string>() + "/" + result["id"].get<std::string>());
    return ids;
  }

  // Members are destroyed in reverse order, so the archive closes its database before the
  // directory with the file is removed. Keep dir_ declared first.
  TempDir dir_;
  std::unique_ptr<Archive> archive_;
};

TEST_P(ArchiveTest, AResultDeliveredTwiceIsStoredOnce) {
  const Json result = Result("c-1", "SendProgramAndSetup", "completed", "2026-12-26T10:00:00Z");
  ASSERT_TRUE(archive_->Store("press07", result, 0)) << archive_->Error();
  ASSERT_TRUE(archive_->Store("press07", result, 0)) << archive_->Error();
  // The same id from another machine is another command.
  ASSERT_TRUE(archive_->Store("press08", result, 0)) << archive_->Error();
  const std::optional<HistoryPage> page = archive_->History({});
  ASSERT_TRUE(page) << archive_->Error();
  // Three calls leave two rows: press07/c-1, whose second delivery succeeds without adding
  // anything, and press08/c-1.
  EXPECT_EQ(page->total, 2);
  ASSERT_EQ(page->results.size(), 2u);
  // Both results end at the same second; the one stored later comes first, which puts press07 at
  // index 1.
  const Json& stored = page->results[1];
  EXPECT_EQ(stored["machine"], "press07");
  // The repeated delivery must not add the program to the stored result a second time either.
  EXPECT_EQ(stored["programs"].size(), 1u);
  EXPECT_EQ(stored["programs"][0]["sha256"], host::Sha256Hex("O0042"));
  EXPECT_EQ(stored["programs"][0]["bytes"], 12);
  EXPECT_EQ(stored["messages"], result["messages"]);
  EXPECT_EQ(stored["started"], "2026-12-26T09:59:00Z");
  EXPECT_EQ(stored["ended"], "2026-12-26T10:00:00Z");
}

TEST_P(ArchiveTest, ProgramTextsAreStoredOnceByTheirDigestAndGivenBackByteForByte) {
  // The same letter in two encodings: here it takes the two bytes C3 9C, below the single byte DC.
  // The text is 17 bytes long here and 16 there, and the two have different digests.
  const std::string utf8 = "O0001 (\xC3\x9C)\r\nM30\r\n";
  const std::string latin1 = "O0002 (\xDC)\r\nM30\r\n";  // what the controller holds
  Json received = Result("c-2", "ReceiveProgramAndSetup", "completed", "2026-12-26T10:00:00Z");
  received["programs"] = Json::array(
      {Json{{"name", "O0001"}, {"outcome", "completed"}, {"path", "/p/O0001"}, {"bytes", utf8.size()},
            {"sha256", host::Sha256Hex(utf8)}, {"text", utf8}},
       // The service writes a byte that is not UTF-8 as the character of its number.
       Json{{"name", "O0002"}, {"outcome", "completed"}, {"path", "/p/O0002"}, {"bytes", latin1.size()},
            {"sha256", host::Sha256Hex(latin1)}, {"text", "O0002 (\xC3\x9C)\r\nM30\r\n"}},
       Json{{"name", "O0003"}, {"outcome", "completed"}, {"path", "/p/O0003"}, {"bytes", 3},
            {"sha256", host::Sha256Hex("abc")}, {"text", "not what was received"}}});
  ASSERT_TRUE(archive_->Store("press07", received, 0)) << archive_->Error();
  // A new id makes this a new command with the texts of the first, so storing has to succeed
  // although their digests are already there. StoreText below meets the same case.
  received["id"] = "c-3";
  ASSERT_TRUE(archive_->Store("press07", received, 0)) << archive_->Error();
  ASSERT_TRUE(archive_->StoreText(utf8)) << archive_->Error();
  EXPECT_EQ(archive_->ProgramText(host::Sha256Hex(utf8)), utf8);
  // The JSON carried this text as UTF-8, whose digest does not match the one reported. It does
  // match once each character is turned back into the byte of its number, and those bytes are what
  // comes back.
  EXPECT_EQ(archive_->ProgramText(host::Sha256Hex(latin1)), latin1);
  EXPECT_EQ(archive_->ProgramText(host::Sha256Hex("abc")), std::nullopt) << "a text whose digest is not its own";
  const Json programs = archive_->History({})->results[0]["programs"];
  EXPECT_EQ(programs[0]["archived"], true);
  EXPECT_EQ(programs[1]["archived"], true);
  // The third text fits its digest in neither form, so the program is listed in the history but
  // marked as having no text to fetch. The mismatch does not make Store fail.
  EXPECT_EQ(programs[2]["archived"], false);
  // The history tells only whether a text is held; the text itself comes from ProgramText by
  // digest.
  EXPECT_FALSE(programs[0].contains("text"));
  const std::string sent = "O0004\nG90\n";
  ASSERT_TRUE(archive_->StoreText(sent));
  EXPECT_EQ(archive_->ProgramText(host::Sha256Hex(sent)), sent);
}

// What the program library adds to a program comes back with it, and a
// program without any has none of its fields.
TEST_P(ArchiveTest, AProgramsCommitRevisionAndCompareAreKept) {
  // Parentheses are needed here: with braces the 40 would be taken as a character, and the string
  // would be two characters long.
  const std::string commit(40, 'a');
  const std::string revision(40, 'b');
  const Json compare = {{"verdict", "differs"}, {"released", revision}, {"added", 1}, {"removed", 1},
                        {"diff", "--- a\n+++ b\n@@ -1 +1 @@\n-X1\n+X2\n"}, {"cut", false}};
  Json compared = Result("c-4", "CompareProgram", "completed", "2026-12-26T10:00:00Z");
  compared["programs"] = Json::array({Json{{"name", "O0041"}, {"outcome", "completed"}},
                                      Json{{"name", "O0042"}, {"outcome", "completed"}, {"commit", commit},
                                           {"revision", revision}, {"compare", compare}}});
  ASSERT_TRUE(archive_->Store("press07", compared, 0)) << archive_->Error();
  const std::optional<Json> stored = archive_->Result("c-4");
  ASSERT_TRUE(stored) << archive_->Error();
  const Json& programs = (*stored)["programs"];
  ASSERT_EQ(programs.size(), 2u);
  // The fields have to be absent, not null, because contains is also true for a key whose value is
  // null.
  EXPECT_FALSE(programs[0].contains("commit") || programs[0].contains("revision") || programs[0].contains("compare"))
      << programs[0].dump();
  EXPECT_EQ(programs[1]["commit"], commit);
  EXPECT_EQ(programs[1]["revision"], revision);
  // The whole object is compared, so the newlines in the diff and the types of the numbers and the
  // flag must survive storage.
  EXPECT_EQ(programs[1]["compare"], compare);
}

TEST_P(ArchiveTest, TheHistoryIsFilteredNewestFirstWithItsTotal) {
  // The end times run upwards from a to e, so newest first is e to a. Result a ends one second
  // before the 26th begins, to test the lower bound of the day. Results b and e have no user.
  const std::vector<std::pair<std::string, Json>> stored = {
      {"press07", Result("a", "SendProgramAndSetup", "completed", "2026-12-25T23:59:59Z", "O0001", "paula")},
      {"press07", Result("b", "ReceiveDirectory", "completed", "2026-12-26T08:00:00Z", "O0002")},
      {"press08", Result("c", "SendProgramAndSetup", "failed", "2026-12-26T09:00:00Z", "O0001", "paula")},
      {"press07", Result("d", "SendProgramAndSetup", "failed", "2026-12-26T10:00:00Z", "O0003", "otto")},
      {"press08", Result("e", "Mail", "refused", "2026-12-27T00:00:00Z", "O0004")},
  };
  for (const auto& [machine, result] : stored) ASSERT_TRUE(archive_->Store(machine, result, 0)) << archive_->Error();
  // A date without a time stands for its midnight in UTC.
  const auto day = [](const char* text) { return service::ParseIsoUtc(text); };
  struct Case {
    const char* name;
    HistoryFilter filter;
    std::vector<std::string> ids;
  };
  // For the day of press07, the machine leaves d, b and a, and the lower bound then drops a. For
  // the page, offset 1 passes over e and limit 2 takes d and c.
  const std::vector<Case> cases = {
      {"everything", {}, {"press08/e", "press07/d", "press08/c", "press07/b", "press07/a"}},
      {"machine", {.machine = "press07"}, {"press07/d", "press07/b", "press07/a"}},
      {"op", {.op = "SendProgramAndSetup"}, {"press07/d", "press08/c", "press07/a"}},
      {"outcome", {.outcome = "failed"}, {"press07/d", "press08/c"}},
      {"program", {.program = "O0001"}, {"press08/c", "press07/a"}},
      {"user", {.user = "paula"}, {"press08/c", "press07/a"}},
      {"one machine's day", {.machine = "press07", .since = day("2026-12-26"), .until = day("2026-12-27")},
       {"press07/d", "press07/b"}},
      {"a page", {.limit = 2, .offset = 1}, {"press07/d", "press08/c"}},
      {"nothing", {.machine = "press09"}, {}},
  };
  for (const Case& test : cases) EXPECT_EQ(Ids(test.filter), test.ids) << test.name;
  HistoryFilter page{.op = "SendProgramAndSetup"};
  page.limit = 1;
  // The total counts all matches, here a, c and d, although the page holds one result.
  EXPECT_EQ(archive_->History(page)->total, 3);
  EXPECT_EQ(archive_->Result("c")->at("machine"), "press08");
  // An id that is not there gives a JSON null inside a filled optional; an empty optional is left
  // for a failed query, whose reason is in Error().
  EXPECT_TRUE(archive_->Result("z")->is_null());
}

// The generator's names end up in the test names, so a run can be filtered to one database.
// GoogleTest wants them unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(OnEachDatabase, ArchiveTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) { return info.param == Backend::kSqlite ? "Sqlite" : "Postgres"; });

TEST(HistoryCsv, QuotesWhatNeedsItAndKeepsFormulasAsText) {
  const Json results = Json::array({Json{{"machine", "press07"},
                                         {"id", "c-1"},
                                         {"op", "SendProgramAndSetup"},
                                         {"outcome", "failed"},
                                         {"reason", "a \"quoted\", two-part reason"},
                                         {"user", "=HYPERLINK(\"x\")"},
                                         {"messages", Json::array({Json{{"text", "one"}}, Json{{"text", "two\nlines"}}})},
                                         {"programs", Json::array({Json{{"name", "O0042"}, {"sha256", "ab"}},
                                                                   Json{{"name", "O0043"}, {"sha256", nullptr}}})},
                                         {"started", "2026-12-26T10:00:00Z"},
                                         {"ended", nullptr}}});
  // Fields with a comma, a quote or a newline are quoted, with inner quotes doubled. The
  // apostrophe before the equals sign makes a spreadsheet show the formula as text. The null end
  // time leaves an empty field, and a null digest leaves the bare name, as in "O0042:ab O0043".
  // Messages are joined by " | ", and rows end in CRLF.
  EXPECT_EQ(HistoryCsv(results),
            "machine,id,op,outcome,reason,user,started,ended,programs,messages\r\n"
            "press07,c-1,SendProgramAndSetup,failed,\"a \"\"quoted\"\", two-part reason\","
            "\"'=HYPERLINK(\"\"x\"\")\",2026-12-26T10:00:00Z,,O0042:ab O0043,\"one | two\nlines\"\r\n");
}

}  // namespace
}  // namespace tessaly::web
