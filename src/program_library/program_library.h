// One machine's part of the program library, a git repository (named by
// `library` in the machine's file):
//   main               the released programs, a folder a machine:
//                      press07/O0042.NC, with O0042.SET and O0042.GMT
//                      beside it when the program has setup files
//   machines/press07   what went to and came from that machine's
//                      controller, a commit a transfer, in the same
//                      folder, so that `git diff main machines/press07 --
//                      press07/` shows what differs from the released
// Each commit names the program, the command and its op, its user (who is
// its author too) and its outcome in trailers.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program_library/commit_note.h"
#include "program_library/git_repository.h"

namespace tessaly::program_library {

inline constexpr const char* kReleasedBranch = "main";
// The revisions that name the released version and the machine's branch's
// last one.
inline constexpr const char* kReleased = "released";
inline constexpr const char* kOnMachine = "machine";

enum class Change {
  kReleased,             // on main
  kSent,                 // on the machine's branch, from here on
  kReceived,
  kChangedAtController,  // found by a compare to differ from the branch's last version
};

// Who and what made a change: the command and its outcome.
struct ChangeFacts {
  std::string program;  // "O0042"
  std::string command_id;
  std::string op;
  std::string user;     // the author; the committer when empty
  std::string outcome = "completed";
  std::string revision{};  // the commit a sent version came from
  std::string message{};   // a release's own words
};

// A version of a file found in the library.
struct Found {
  std::string commit;
  std::string text;
};

struct HistoryEntry {
  std::string commit;
  bool released = false;  // on main; else on the machine's branch
  std::string author;
  std::int64_t time = 0;  // seconds since 1970 UTC
  CommitNote note;
};

class ProgramLibrary {
 public:
  // The library at `path` for `machine` (made when missing); `committer`
  // names the program that commits ("tessaly-dncd"). Nothing when it
  // cannot be opened, and `error` says why.
  static std::unique_ptr<ProgramLibrary> Open(const std::string& path, const std::string& machine,
                                              const std::string& committer, std::string& error);

  const std::string& Machine() const { return machine_; }
  std::string MachineBranch() const { return "machines/" + machine_; }
  // The file's path in the repository: "press07/O0042.NC".
  std::string PathOf(const std::string& file) const { return machine_ + "/" + file; }

  // Commits the program's files on the change's branch; the commit's id,
  // or nothing and why.
  std::optional<std::string> Commit(Change change, const std::vector<FileChange>& files,
                                    const ChangeFacts& facts, std::string& error);

  // The file at `revision`: kReleased (main), kOnMachine (the machine's
  // branch), a tag or a commit id.
  // Nothing and why when the revision is none or lacks the file.
  std::optional<Found> Read(const std::string& file, const std::string& revision, std::string& error);
  // The released version, and the machine branch's last one; nothing when
  // there is none.
  std::optional<Found> Released(const std::string& file);
  std::optional<Found> LastOnMachine(const std::string& file);
  // The files of the machine's folder on main.
  std::vector<std::string> ReleasedFiles();

  // Newest first, at most `limit`: the commits on main and on the machine's
  // branch that changed `file` or name `program`, or every commit of both
  // when `program` is empty. Nothing and why when they cannot be read.
  std::optional<std::vector<HistoryEntry>> History(const std::string& program, const std::string& file,
                                                   std::size_t limit, std::string& error);

 private:
  ProgramLibrary(std::unique_ptr<GitRepository> repository, std::string machine, std::string committer)
      : repository_(std::move(repository)), machine_(std::move(machine)), committer_(std::move(committer)) {}
  std::optional<Found> AtTip(const std::string& branch, const std::string& file);
  bool Collect(const std::string& branch, const std::string& program, const std::string& file,
               std::size_t limit, std::vector<HistoryEntry>& entries, std::string& error);

  std::unique_ptr<GitRepository> repository_;
  std::string machine_;
  std::string committer_;
};

}  // namespace tessaly::program_library
