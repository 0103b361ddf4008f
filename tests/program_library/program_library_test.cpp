// The program library on a real repository, every result checked with the
// git command as a programmer would read it.
#include "program_library/program_library.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "program_library/commit_note.h"
#include "program_library/program_files.h"
#include "support/temp_dir.h"

namespace tessaly::program_library {
namespace {

using test_support::TempDir;

// What `git -C REPOSITORY ARGS` printed, standard error too.
std::string Git(const std::string& repository, const std::string& args) {
  // The single quotes keep a path with blanks in one piece, so the path itself must hold no single
  // quote. The arguments go to the shell as they are, and callers quote within them where needed.
  const std::string command = "git -C '" + repository + "' " + args + " 2>&1";
  // Closing with pclose also waits for git to end. The exit status is dropped, so a failure shows
  // only in the text, which is why callers compare quiet commands with an empty string.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string output;
  char buffer[512];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, got);
  return output;
}

// The two texts differ in one digit and have the same length, so a mix-up shows only in the
// content. Their CR LF line ends must come back from git unchanged.
const std::string kText = "O0042 (BRACKET)\r\nG01 X10\r\nM30\r\n";
const std::string kEdited = "O0042 (BRACKET)\r\nG01 X12\r\nM30\r\n";

// The members after the user keep their defaults; the trailers read back below show that the
// outcome is then "completed".
ChangeFacts Facts(const std::string& id, const std::string& op, const std::string& user = "paula") {
  return {"O0042", id, op, user};
}

class ProgramLibraryTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so the tests may use library_
  // without checking it.
  void SetUp() override {
    std::string error;
    library_ = ProgramLibrary::Open(Repository(), "press07", "tessaly-dncd", error);
    ASSERT_NE(library_, nullptr) << error;
  }

  std::string Repository() const { return dir_.path() + "library"; }
  // This member hides the free function of the same name inside the fixture, so tests that run git
  // in another directory must write program_library::Git.
  std::string Git(const std::string& args) const { return program_library::Git(Repository(), args); }

  // ASSERT macros need a function that returns void, so a failed commit is noted with EXPECT and
  // gives an empty id, and the test goes on.
  std::string Commit(Change change, const std::vector<FileChange>& files, const ChangeFacts& facts) {
    std::string error;
    const std::optional<std::string> id = library_->Commit(change, files, facts, error);
    EXPECT_TRUE(id) << error;
    return id.value_or("");
  }

  // Declared before library_ and so destroyed after it: the library is let go while its directory
  // still exists.
  TempDir dir_;
  std::unique_ptr<ProgramLibrary> library_;
};

TEST_F(ProgramLibraryTest, SendAndReceiveAreCommitsOnTheMachinesBranchWithTheirTrailers) {
  const std::string sent = Commit(Change::kSent, {{"O0042.NC", kText}}, Facts("c-1842", "SendProgramAndSetup"));
  // With no user given, the author falls back to the service's name, while the User trailer stays
  // there with an empty value.
  const std::string received =
      Commit(Change::kReceived, {{"O0042.NC", kEdited}}, Facts("c-1843", "ReceiveProgramAndSetup", ""));
  // The empty separator drops the line end git puts after a trailer's value, so each commit is one
  // line. The log runs from the newest, so the receive comes before the send.
  EXPECT_EQ(Git("log --format='%H|%an|%cn <%ce>|%s|%(trailers:key=Command-Id,valueonly,separator=)|"
                "%(trailers:key=Op,valueonly,separator=)|%(trailers:key=User,valueonly,separator=)|"
                "%(trailers:key=Outcome,valueonly,separator=)' machines/press07"),
            received + "|tessaly-dncd|tessaly-dncd <tessaly-dncd@press07>|Received O0042 from press07|c-1843|"
                       "ReceiveProgramAndSetup||completed\n" +
                sent + "|paula|tessaly-dncd <tessaly-dncd@press07>|Sent O0042 to press07|c-1842|SendProgramAndSetup|paula|"
                       "completed\n");
  EXPECT_EQ(Git("show machines/press07:press07/O0042.NC"), kEdited);
  // The parent of the tip still holds the text sent first, which shows that the receive was built
  // on top of the send.
  EXPECT_EQ(Git("show machines/press07~1:press07/O0042.NC"), kText);
  // With -q a missing branch prints nothing, so empty output means that main does not exist.
  EXPECT_EQ(Git("rev-parse --verify -q main"), "") << "main exists without a release";
}

TEST_F(ProgramLibraryTest, AReleaseIsOnMainWithItsSetupFilesAndItsMessage) {
  // The fifth value is the outcome and the last one the message, which must stand between subject
  // and trailers. The empty sixth value leaves no line in the commit.
  const std::string first = Commit(Change::kReleased, {{"O0042.NC", kText}, {"O0042.SET", "SET1"}, {"O0042.GMT", "GMT1"}},
                                   {"O0042", "c-1", "Release", "paula", "completed", "", "first cut"});
  EXPECT_EQ(Git("ls-tree -r --name-only main"), "press07/O0042.GMT\npress07/O0042.NC\npress07/O0042.SET\n");
  EXPECT_EQ(Git("log -1 --format=%B main"),
            "Released O0042 for press07\n\nfirst cut\n\nProgram: O0042\nCommand-Id: c-1\nOp: Release\n"
            "User: paula\nOutcome: completed\n\n");
  // A setup file the program no longer has leaves the folder; the others stay.
  Commit(Change::kReleased, {{"O0042.NC", kEdited}, {"O0042.SET", "SET2"}, {"O0042.GMT", std::nullopt}},
         Facts("c-2", "Release"));
  // A file given as nullopt is taken out of the folder. Only the new tip loses it: the first
  // release still holds its GMT1.
  EXPECT_EQ(Git("ls-tree -r --name-only main"), "press07/O0042.NC\npress07/O0042.SET\n");
  EXPECT_EQ(Git("show main:press07/O0042.NC"), kEdited);
  EXPECT_EQ(Git("show " + first + ":press07/O0042.GMT"), "GMT1");
  EXPECT_EQ(Git("rev-parse --verify -q machines/press07"), "") << "a release touched the machine's branch";
  // The names come without the machine's folder, in contrast to the paths git lists.
  EXPECT_EQ(library_->ReleasedFiles(), (std::vector<std::string>{"O0042.NC", "O0042.SET"}));
}

TEST_F(ProgramLibraryTest, MachinesKeepTheirOwnFoldersOnMain) {
  std::string error;
  const auto press08 = ProgramLibrary::Open(Repository(), "press08", "tessaly-dncd", error);
  ASSERT_NE(press08, nullptr) << error;
  Commit(Change::kReleased, {{"O0042.NC", kText}}, Facts("c-1", "Release"));
  // This release has the other machine's release as its parent, so its tree must carry the press07
  // folder over; a tree with only press08 in it would lose that program from main.
  ASSERT_TRUE(press08->Commit(Change::kReleased, {{"O0042.NC", kEdited}}, Facts("c-2", "Release"), error)) << error;
  EXPECT_EQ(Git("show main:press07/O0042.NC"), kText);
  EXPECT_EQ(Git("show main:press08/O0042.NC"), kEdited);
  EXPECT_EQ(library_->Released("O0042.NC")->text, kText);
  EXPECT_EQ(press08->Released("O0042.NC")->text, kEdited);
}

TEST_F(ProgramLibraryTest, ARevisionIsReleasedTheMachinesATagOrACommitId) {
  // Three commits on two branches: first and second on main, sent on the machine's branch. So
  // "released" must find second although sent was made later.
  const std::string first = Commit(Change::kReleased, {{"O0042.NC", kText}}, Facts("c-1", "Release"));
  const std::string second = Commit(Change::kReleased, {{"O0042.NC", kEdited}}, Facts("c-2", "Release"));
  const std::string sent = Commit(Change::kSent, {{"O0042.NC", kText}}, Facts("c-3", "SendProgramAndSetup"));
  ASSERT_EQ(Git("tag v1 " + first), "");
  // An annotated tag is an object of its own that points to the commit, so reading it must follow
  // it to the commit and not return the tag's id.
  ASSERT_EQ(Git("tag -a -m 'annotated' v1-annotated " + first), "");
  struct Case {
    std::string revision;
    std::string commit;  // empty: refused
    std::string error;
  };
  // Both 0000000 and abc are hexadecimal, yet only the first is looked up as a commit id; abc is
  // refused as neither tag nor id. The two messages tell these cases apart.
  const std::vector<Case> cases = {
      {"released", second, ""},
      {"machine", sent, ""},
      {"v1", first, ""},
      {"v1-annotated", first, ""},
      {first, first, ""},
      {first.substr(0, 7), first, ""},
      {"v9", "", "no tag v9, nor a commit id"},
      {"0000000", "", "no commit 0000000 in the library"},
      {"abc", "", "no tag abc, nor a commit id"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<Found> found = library_->Read("O0042.NC", c.revision, error);
    if (c.commit.empty()) {
      EXPECT_FALSE(found) << c.revision;
      EXPECT_EQ(error, c.error) << c.revision;
      continue;
    }
    ASSERT_TRUE(found) << c.revision << ": " << error;
    EXPECT_EQ(found->commit, c.commit) << c.revision;
    // Only second holds the edited text; first and sent were both made from kText.
    EXPECT_EQ(found->text, c.commit == second ? kEdited : kText) << c.revision;
  }
  // O0043 was never committed, so every kind of revision lacks it, and each gives a reason of its
  // own. The messages name the path with the machine's folder.
  std::string error;
  EXPECT_FALSE(library_->Read("O0043.NC", "released", error));
  EXPECT_EQ(error, "press07/O0043.NC has not been released");
  EXPECT_FALSE(library_->Read("O0043.NC", "v1", error));
  EXPECT_EQ(error, "the revision v1 holds no press07/O0043.NC");
  EXPECT_FALSE(library_->Read("O0043.NC", "machine", error));
  EXPECT_EQ(error, "press07/O0043.NC never went to or came from press07");
}

TEST_F(ProgramLibraryTest, HistoryIsNewestFirstAcrossBothBranchesForOneProgram) {
  Commit(Change::kReleased, {{"O0042.NC", kText}}, Facts("c-1", "Release"));
  Commit(Change::kSent, {{"O0042.NC", kText}}, Facts("c-2", "SendProgramAndSetup"));
  // Another program on the same branch: it must be missing from the history of O0042 and present
  // in the unfiltered one.
  Commit(Change::kSent, {{"O0043.NC", "O0043\r\n"}}, {"O0043", "c-3", "SendProgramAndSetup", "paula"});
  // The same text sent again is a transfer of its own.
  Commit(Change::kSent, {{"O0042.NC", kText}}, Facts("c-4", "SendProgramAndSetup"));
  std::string error;
  const auto history = library_->History("O0042", "O0042.NC", 10, error);
  ASSERT_TRUE(history) << error;
  std::vector<std::string> ids;
  // The star marks entries that come from main, so one comparison checks both the order and the
  // branch of each.
  for (const HistoryEntry& entry : *history) ids.push_back(entry.note.command_id + (entry.released ? "*" : ""));
  // Commits in one second keep each branch's order, main's first.
  std::vector<std::string> expected = {"c-4", "c-2", "c-1*"};
  if (history->front().time == history->back().time) expected = {"c-1*", "c-4", "c-2"};
  EXPECT_EQ(ids, expected);
  // An empty program and file name filter nothing, so c-3 joins the three entries of O0042.
  const auto everything = library_->History("", "", 10, error);
  ASSERT_TRUE(everything) << error;
  EXPECT_EQ(everything->size(), 4u);
  // The limit holds for both branches together: three entries match and two come back.
  const auto two = library_->History("O0042", "O0042.NC", 2, error);
  ASSERT_TRUE(two) << error;
  EXPECT_EQ(two->size(), 2u);
}

TEST_F(ProgramLibraryTest, CommitsMadeWithGitByAPersonCountByWhatTheyChanged) {
  // The release creates main, so that the clone has a branch to check out and to push to.
  Commit(Change::kReleased, {{"O0042.NC", kText}}, Facts("c-1", "Release"));
  const std::string clone = dir_.path() + "clone";
  ASSERT_EQ(program_library::Git(dir_.path(), "clone -q '" + Repository() + "' clone"), "");
  dir_.Write("clone/press07/O0042.NC", kEdited);
  // Goes into the same commit as the edit of O0042. That commit has no trailers, so it can be
  // matched to a program only by the files it changed.
  dir_.Write("clone/press07/O0099.NC", "O0099\r\n");
  // The identity is given on the command line, so the test does not depend on the git settings of
  // the account that runs it.
  ASSERT_EQ(program_library::Git(clone, "-c user.name=Ada -c user.email=ada@plant add -A"), "");
  program_library::Git(clone, "-c user.name=Ada -c user.email=ada@plant commit -q -m 'Feed lowered'");
  // Changes no file, so it must not count: the history has two entries, the release and "Feed
  // lowered".
  program_library::Git(clone, "-c user.name=Ada -c user.email=ada@plant commit -q --allow-empty -m 'Nothing'");
  ASSERT_EQ(program_library::Git(clone, "push -q origin main"), "");
  std::string error;
  const auto history = library_->History("O0042", "O0042.NC", 10, error);
  ASSERT_TRUE(history) << error;
  ASSERT_EQ(history->size(), 2u);
  EXPECT_EQ(history->front().note.subject, "Feed lowered");
  EXPECT_EQ(history->front().author, "Ada");
  // The library was opened before the push and still reads the new tip of main.
  EXPECT_EQ(library_->Released("O0042.NC")->text, kEdited);
}

// Two writers, each its own process as two services are, release on main
// and record on their machines' branches at the same time: every commit
// lands.
TEST_F(ProgramLibraryTest, TwoProcessesCommittingAtOnceBothLand) {
  constexpr int kEach = 30;
  std::vector<pid_t> children;
  for (const std::string machine : {"press07", "press08"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child opens a library of its own rather than use the one inherited through the fork, and
    // leaves by _exit, so the fixture's destructors run in the parent only.
    if (child == 0) {
      std::string error;
      const auto library = ProgramLibrary::Open(Repository(), machine, "tessaly-dncd", error);
      bool all = library != nullptr;
      for (int i = 0; all && i < kEach; ++i) {
        // Each text carries its machine and number, so the file at a branch's tip tells which
        // commit came last.
        const std::string text = machine + " " + std::to_string(i) + "\r\n";
        const ChangeFacts facts{"O0042", machine + "-" + std::to_string(i), "Release", ""};
        // The first commit that fails ends the loop, and the exit status carries this to the
        // parent.
        all = library->Commit(Change::kReleased, {{"O0042.NC", text}}, facts, error) &&
              library->Commit(Change::kSent, {{"O0042.NC", text}}, facts, error);
      }
      ::_exit(all ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status means something only after a normal exit, so WIFEXITED is asked first; a
    // child killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Both processes release on the one main, 2 * 30 = 60 commits, while each machine's branch has a
  // single writer and 30. A lost update would make a count smaller.
  EXPECT_EQ(Git("rev-list --count main"), std::to_string(2 * kEach) + "\n");
  EXPECT_EQ(Git("rev-list --count machines/press07"), std::to_string(kEach) + "\n");
  EXPECT_EQ(Git("rev-list --count machines/press08"), std::to_string(kEach) + "\n");
  // The loop ends at 29, so that text must be at the tip in both folders; an older one would mean
  // that a writer's release was overwritten with a stale tree.
  EXPECT_EQ(Git("show main:press07/O0042.NC"), "press07 " + std::to_string(kEach - 1) + "\r\n");
  EXPECT_EQ(Git("show main:press08/O0042.NC"), "press08 " + std::to_string(kEach - 1) + "\r\n");
  // Commits made on a tip that moved meanwhile are left dangling, nothing worse.
  EXPECT_EQ(Git("fsck --no-progress --no-dangling"), "");
}

TEST(ProgramLibraryOpen, RefusesWhatIsNoRepositoryAndOpensOneMadeByGit) {
  TempDir dir;
  dir.Write("file", "x");
  dir.MakeDirectory("full");
  dir.Write("full/something", "x");
  // A plain file, and a directory that holds something else: both must be refused rather than made
  // into a repository.
  for (const std::string name : {"file", "full"}) {
    std::string error;
    EXPECT_EQ(ProgramLibrary::Open(dir.path() + name, "press07", "t", error), nullptr) << name;
    // Only the start is compared, so further detail may follow the reason.
    EXPECT_TRUE(error.starts_with(dir.path() + name + ": not a git repository")) << error;
  }
  ASSERT_EQ(Git(dir.path(), "init -q --bare made-by-git"), "");
  std::string error;
  const auto library = ProgramLibrary::Open(dir.path() + "made-by-git", "press07", "t", error);
  ASSERT_NE(library, nullptr) << error;
  // The repository made by git has no commit yet, so this release has no parent and must create
  // main itself.
  EXPECT_TRUE(library->Commit(Change::kReleased, {{"O1.NC", "O1\n"}}, {"O1", "c", "Release", ""}, error)) << error;
  // A fresh library's first branch is main, so git's own HEAD shows it.
  ASSERT_NE(ProgramLibrary::Open(dir.path() + "fresh/library", "press07", "t", error), nullptr) << error;
  // The directory "fresh" did not exist, so opening makes the missing parent as well. HEAD can be
  // read before the first commit because it only names the branch.
  EXPECT_EQ(Git(dir.path() + "fresh/library", "symbolic-ref HEAD"), "refs/heads/main\n");
  EXPECT_EQ(Git(dir.path() + "fresh/library", "rev-parse --is-bare-repository"), "true\n");
}

// Services started together on a plant's new library: each finds it whole,
// none finds it half made.
TEST(ProgramLibraryOpen, WritersStartingTogetherOnANewLibraryAllOpenIt) {
  constexpr int kRounds = 20;
  constexpr int kWriters = 6;
  TempDir dir;
  for (int round = 0; round < kRounds; ++round) {
    // A new path each round, since the race exists only while the library is being created. Its
    // parent directory is missing too, so the writers also compete in making that.
    const std::string path = dir.path() + "plant" + std::to_string(round) + "/library";
    std::vector<pid_t> children;
    // All writers are started before any is waited for; otherwise the first would have finished
    // the library before the next began.
    for (int writer = 0; writer < kWriters; ++writer) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        std::string error;
        const bool opened = ProgramLibrary::Open(path, "press0" + std::to_string(writer), "t", error) != nullptr;
        // A googletest failure recorded in the child would not reach the parent's results, so the
        // reason goes to standard error and the verdict into the exit status.
        if (!opened) std::fprintf(stderr, "%s\n", error.c_str());
        ::_exit(opened ? 0 : 1);
      }
      children.push_back(child);
    }
    for (const pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
    }
    EXPECT_EQ(Git(path, "symbolic-ref HEAD"), "refs/heads/main\n");
  }
  // What the others made beside it is gone.
  for (int round = 0; round < kRounds; ++round) {
    // Lists the directory around the library, where a repository that a losing writer left behind
    // would show up as a second name.
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "plant" + std::to_string(round))) {
      beside.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(beside, std::vector<std::string>{"library"});
  }
}

TEST(CommitNote, GitReadsTheTrailersAndNoSubjectPosesAsOne) {
  TempDir dir;
  CommitNote note;
  // A line break in the subject is followed by text shaped like a trailer. The subject ends at the
  // break and the rest moves to the front of the body, where it is not read as Op.
  note.subject = "Released O1 for press07\nOp: Forged";
  // Alone in its paragraph, this line would be read as a trailer if it ended the message. The real
  // trailers come after it as the last block, so it stays body text.
  note.body = "line one\n\nOutcome: forged";
  note.program = "O1";
  note.command_id = "c-1";
  note.op = "Release";
  // The break within the value becomes a blank, so the whole text stays on the User line and adds
  // no second Outcome.
  note.user = "eve\nOutcome: forged";
  note.outcome = "completed";
  const std::string message = MessageOf(note);
  dir.Write("message", message);
  EXPECT_EQ(Git(dir.path(), "interpret-trailers --parse message"),
            "Program: O1\nCommand-Id: c-1\nOp: Release\nUser: eve Outcome: forged\nOutcome: completed\n");
  const CommitNote read = NoteOf(message);
  EXPECT_EQ(read.subject, "Released O1 for press07");
  EXPECT_EQ(read.op, "Release");
  EXPECT_EQ(read.outcome, "completed");
  EXPECT_EQ(read.body, "Op: Forged\n\nline one\n\nOutcome: forged");
  // A message written by hand has no trailers: its last paragraph stays in the body, and the
  // program is empty.
  const CommitNote plain = NoteOf("Feed lowered\n\nby hand\n");
  EXPECT_EQ(plain.subject, "Feed lowered");
  EXPECT_EQ(plain.body, "by hand");
  EXPECT_EQ(plain.program, "");
}

TEST(ProgramFiles, AProgramsFilesAreReadFromTheDirectoryAndARevisionWrittenBack) {
  TempDir dir;
  dir.MakeDirectory("programs");
  const host::LibraryFiles files{dir.path() + "programs/", "NC", dir.path(), dir.path()};
  dir.Write("programs/O0042.NC", kText);
  dir.Write("programs/O0042.SET", "SET1");
  std::string error;
  const auto read = ProgramFilesIn(files, "O0042", error);
  ASSERT_TRUE(read) << error;
  // A missing setup file is no error but is listed with nullopt, so committing this list also
  // removes that file from the folder. The program's own file must exist, as the next check shows.
  EXPECT_EQ(*read, (std::vector<FileChange>{{"O0042.NC", kText}, {"O0042.SET", "SET1"}, {"O0042.GMT", std::nullopt}}));
  EXPECT_FALSE(ProgramFilesIn(files, "O0043", error));
  EXPECT_EQ(error, dir.path() + "programs/O0043.NC cannot be read");

  const auto library = ProgramLibrary::Open(dir.path() + "library", "press07", "t", error);
  ASSERT_NE(library, nullptr) << error;
  const auto first = library->Commit(Change::kReleased, *read, Facts("c-1", "Release"), error);
  ASSERT_TRUE(first) << error;
  ASSERT_TRUE(library->Commit(Change::kReleased, {{"O0042.NC", kEdited}, {"O0042.SET", "SET2"}},
                              Facts("c-2", "Release"), error));
  // An edit that was never committed; writing the revision back replaces it.
  dir.Write("programs/O0042.NC", "local edit\r\n");
  // Ten characters of the id are enough to find the commit, and the full id comes back. The texts
  // below are those of c-1, although c-2 is the latest release.
  EXPECT_EQ(WriteRevision(*library, files, "O0042", first->substr(0, 10), error), *first) << error;
  EXPECT_EQ(dir.Read("programs/O0042.NC"), kText);
  EXPECT_EQ(dir.Read("programs/O0042.SET"), "SET1");
  // The reason comes from the library's own lookup and is passed on unchanged.
  EXPECT_FALSE(WriteRevision(*library, files, "O0043", "released", error));
  EXPECT_EQ(error, "press07/O0043.NC has not been released");
}

}  // namespace
}  // namespace tessaly::program_library
