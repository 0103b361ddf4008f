/*
 * Keeps one machine's programs in a git repository: releases go onto main, while sends, receipts
 * and changes at the controller go onto the machine's own branch, both in the folder named after
 * the machine. Commit turns a change into a note and the note into the commit's message; Collect
 * reads the notes back to tell which commits concern a program. Reads settle on a commit id first
 * and take the file from that commit, so the text and the id returned belong together.
 */
#include "program_library/program_library.h"

#include <algorithm>
#include <set>

namespace tessaly::program_library {

namespace {

std::string SubjectOf(Change change, const std::string& program, const std::string& machine) {
  switch (change) {
    case Change::kReleased:
      return "Released " + program + " for " + machine;
    case Change::kSent:
      return "Sent " + program + " to " + machine;
    case Change::kReceived:
      return "Received " + program + " from " + machine;
    case Change::kChangedAtController:
      return program + " changed at the controller of " + machine;
  }
  return program;
}

// A name from outside as git's signatures take it: angle brackets, which
// would end the name, and control characters become '_'.
std::string SignatureText(std::string text) {
  // The cast keeps bytes above 0x7F, as in UTF-8 letters, from counting as negative and so as
  // control characters: a<b becomes a_b, an accented letter stays.
  for (char& c : text) {
    if (c == '<' || c == '>' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  }
  return text;
}

}  // namespace

std::unique_ptr<ProgramLibrary> ProgramLibrary::Open(const std::string& path, const std::string& machine,
                                                     const std::string& committer, std::string& error) {
  std::unique_ptr<GitRepository> repository = GitRepository::Open(path, error);
  if (repository == nullptr) return nullptr;
  return std::unique_ptr<ProgramLibrary>(new ProgramLibrary(std::move(repository), machine, committer));
}

std::optional<std::string> ProgramLibrary::Commit(Change change, const std::vector<FileChange>& files,
                                                  const ChangeFacts& facts, std::string& error) {
  CommitNote note;
  note.subject = SubjectOf(change, facts.program, machine_);
  note.body = facts.message;
  note.program = facts.program;
  note.command_id = facts.command_id;
  note.op = facts.op;
  note.user = facts.user;
  note.outcome = facts.outcome;
  note.revision = facts.revision;
  CommitRequest request;
  request.branch = change == Change::kReleased ? kReleasedBranch : MachineBranch();
  request.folder = machine_;
  request.changes = files;
  request.message = MessageOf(note);
  // Addresses as git makes them for a user without one, NAME@HOST, the
  // machine standing for the host: the committer's tells which service or
  // host it was, whoever asked for it.
  request.committer = {committer_, committer_ + "@" + machine_};
  // Only the signature takes the cleaned name; the note gets the user as given. For paula on
  // press07 the author is paula with paula@press07; without a user the committer is the author
  // too.
  const std::string user = SignatureText(facts.user);
  request.author = user.empty() ? request.committer : Signature{user, user + "@" + machine_};
  return repository_->Commit(request, error);
}

// The commit returned is the branch's tip, not the one that last changed the file: if O0043 is
// released after O0042, looking up O0042 gives the commit of O0043's release.
std::optional<Found> ProgramLibrary::AtTip(const std::string& branch, const std::string& file) {
  const std::optional<std::string> tip = repository_->BranchTip(branch);
  if (!tip) return std::nullopt;
  std::optional<std::string> text = repository_->FileAt(*tip, PathOf(file));
  if (!text) return std::nullopt;
  return Found{*tip, std::move(*text)};
}

std::optional<Found> ProgramLibrary::Released(const std::string& file) { return AtTip(kReleasedBranch, file); }

std::optional<Found> ProgramLibrary::LastOnMachine(const std::string& file) {
  return AtTip(MachineBranch(), file);
}

std::optional<Found> ProgramLibrary::Read(const std::string& file, const std::string& revision,
                                          std::string& error) {
  // The two fixed words are tried before tags and ids, so a tag of the same name cannot be reached
  // here.
  if (revision == kReleased) {
    std::optional<Found> released = Released(file);
    if (!released) error = PathOf(file) + " has not been released";
    return released;
  }
  if (revision == kOnMachine) {
    std::optional<Found> last = LastOnMachine(file);
    if (!last) error = PathOf(file) + " never went to or came from " + machine_;
    return last;
  }
  const std::optional<std::string> commit = repository_->FindCommit(revision, error);
  if (!commit) return std::nullopt;
  std::optional<std::string> text = repository_->FileAt(*commit, PathOf(file));
  if (!text) {
    error = "the revision " + revision + " holds no " + PathOf(file);
    return std::nullopt;
  }
  return Found{*commit, std::move(*text)};
}

std::vector<std::string> ProgramLibrary::ReleasedFiles() {
  const std::optional<std::string> tip = repository_->BranchTip(kReleasedBranch);
  if (!tip) return {};
  return repository_->FilesAt(*tip, machine_);
}

bool ProgramLibrary::Collect(const std::string& branch, const std::string& program, const std::string& file,
                             std::size_t limit, std::vector<HistoryEntry>& entries, std::string& error) {
  const bool released = branch == kReleasedBranch;
  // Without a program, every transfer of the machine's and whatever changed
  // its folder on main.
  const std::string path = program.empty() ? machine_ : PathOf(file);
  // Compares ids against the first parent. A missing path has an empty id, so a file that appears
  // or goes counts as changed, and one missing in both commits does not.
  const auto changed = [this, &path](const CommitInfo& commit) {
    const std::string before = commit.parent.empty() ? std::string() : repository_->EntryIdAt(commit.parent, path);
    return repository_->EntryIdAt(commit.id, path) != before;
  };
  std::size_t taken = 0;
  return repository_->Walk(
      {branch},
      [&](const CommitInfo& commit) {
        CommitNote note = NoteOf(commit.message);
        // A transfer of the same text again changes nothing but is one of
        // the program's; a commit made with git by a person names no
        // program, and what it changed tells.
        const bool touched = program.empty() ? !released || changed(commit)
                                             : note.program == program || (note.program.empty() && changed(commit));
        if (touched) {
          entries.push_back({commit.id, released, commit.author.name, commit.time, std::move(note)});
          ++taken;
        }
        // Checked after the commit is taken, so a limit of 0 can still let one through; History's
        // final cut removes it.
        return taken < limit;
      },
      error);
}

std::optional<std::vector<HistoryEntry>> ProgramLibrary::History(const std::string& program,
                                                                 const std::string& file, std::size_t limit,
                                                                 std::string& error) {
  std::vector<HistoryEntry> entries;
  // Each branch gives up to the full limit, since the newest entries may all lie on one. With
  // limit 3, times 9, 5, 1 on main and 8, 7, 6 on the machine's branch merge and are cut to 9, 8,
  // 7.
  if (!Collect(kReleasedBranch, program, file, limit, entries, error) ||
      !Collect(MachineBranch(), program, file, limit, entries, error)) {
    return std::nullopt;
  }
  // A commit on both branches (one merged into the other) is listed once,
  // as released.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const HistoryEntry& a, const HistoryEntry& b) { return a.time > b.time; });
  // Both copies of a commit have the same time, so the stable sort leaves the released one,
  // collected first, in front, and the later copy is erased. This goes before the cut so that
  // copies do not use up places.
  std::set<std::string> seen;
  std::erase_if(entries, [&seen](const HistoryEntry& entry) { return !seen.insert(entry.commit).second; });
  if (entries.size() > limit) entries.resize(limit);
  return entries;
}

}  // namespace tessaly::program_library
