// A git repository as the program library uses it, on libgit2: commits
// made straight onto a branch (no index, no working tree, so a bare
// repository serves), files read at a commit, and the commits of branches
// walked newest first. Two processes committing to one branch at once both
// land: a commit is made on the branch's tip and the branch moved only if
// it is still there, else made again on the new tip; a branch another
// process holds locked is tried again shortly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct git_repository;

namespace tessaly::program_library {

struct Signature {
  std::string name;
  std::string email;  // may be empty
};

// A file of a folder as a commit leaves it.
struct FileChange {
  std::string name;                  // within the folder
  std::optional<std::string> bytes;  // nothing: the file goes
  bool operator==(const FileChange&) const = default;
};

struct CommitRequest {
  std::string branch;  // "main", "machines/press07"
  std::string folder;  // the one folder changed, "press07"
  std::vector<FileChange> changes;
  std::string message;
  Signature author;
  Signature committer;
};

struct CommitInfo {
  std::string id;         // 40 hex digits
  std::string parent;     // the first parent's id; empty for a root commit
  std::string message;    // whole
  Signature author;
  std::int64_t time = 0;  // the author's, seconds since 1970 UTC
};

class GitRepository {
 public:
  // Opens the repository at `path`; when `path` is missing or an empty
  // directory, makes a bare one there whose first branch is main. Nothing
  // when it cannot, and `error` says why.
  static std::unique_ptr<GitRepository> Open(const std::string& path, std::string& error);
  ~GitRepository();
  GitRepository(const GitRepository&) = delete;
  GitRepository& operator=(const GitRepository&) = delete;

  // Commits the changes on the branch's tip (a new branch starts with no
  // parent); the new commit's id, or nothing with `error`.
  std::optional<std::string> Commit(const CommitRequest& request, std::string& error);

  // The id of the branch's tip; nothing when there is no such branch.
  std::optional<std::string> BranchTip(const std::string& branch);
  // The commit a tag names (an annotated tag peeled), else the commit of
  // a full or abbreviated id; nothing (and why) otherwise.
  std::optional<std::string> FindCommit(const std::string& revision, std::string& error);
  // The bytes of `path` in the commit; nothing when it holds no such file.
  std::optional<std::string> FileAt(const std::string& commit, const std::string& path);
  // The id of the file or folder at `path` in the commit; empty when
  // there is none.
  std::string EntryIdAt(const std::string& commit, const std::string& path);
  // The names of the files directly in `folder` at the commit.
  std::vector<std::string> FilesAt(const std::string& commit, const std::string& folder);

  // The commits reachable from the branches that exist, newest first
  // (children before parents), each once; `visit` returns false to stop.
  bool Walk(const std::vector<std::string>& branches,
            const std::function<bool(const CommitInfo&)>& visit, std::string& error);

 private:
  explicit GitRepository(git_repository* repository) : repository_(repository) {}
  // One try: kRetry when the branch moved or was locked meanwhile.
  enum class Try { kDone, kRetry, kFailed };
  Try CommitOnce(const CommitRequest& request, std::string& id, std::string& error);

  git_repository* repository_;
};

}  // namespace tessaly::program_library
