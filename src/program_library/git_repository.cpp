/*
 * Writes commits straight into a repository's object store through libgit2 and moves a branch to
 * them only if it still stands where the commit was based. Commit repeats CommitOnce, which reads
 * the tip, rebuilds one folder and the root above it, writes the commit object and then moves the
 * reference; a lost race starts over from the new tip. The reading methods go from commit to tree
 * to entry through the same small helpers, which take a null from the step before and pass it on
 * as nothing found. Each open repository holds one count of libgit2's initialization.
 */
#include "program_library/git_repository.h"

#include <git2.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace tessaly::program_library {

namespace {

// The free function is a template argument, so the deleter holds no state, and unique_ptr does not
// call it for null.
template <auto Free>
struct Freer {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};
template <typename T, auto Free>
using Owned = std::unique_ptr<T, Freer<Free>>;

using OwnedCommit = Owned<git_commit, git_commit_free>;
using Tree = Owned<git_tree, git_tree_free>;
using TreeEntry = Owned<git_tree_entry, git_tree_entry_free>;
using TreeBuilder = Owned<git_treebuilder, git_treebuilder_free>;
using Reference = Owned<git_reference, git_reference_free>;
using Object = Owned<git_object, git_object_free>;
using Blob = Owned<git_blob, git_blob_free>;
using GitSignature = Owned<git_signature, git_signature_free>;
using RevWalk = Owned<git_revwalk, git_revwalk_free>;

// A branch moved or locked by another writer is tried again this often,
// each wait a little longer, before the commit is given up.
constexpr int kTries = 40;
// The wait doubles up to the cap: 5, 10, 20, 40, 80, 160, then 200 ms. Forty tries sleep 315 ms in
// the first six waits and 34 times 200 ms after, about 7.1 seconds before Commit gives up.
constexpr std::chrono::milliseconds kFirstWait{5};
constexpr std::chrono::milliseconds kLongestWait{200};

// Must be called right after the call that failed: libgit2 keeps one last error per thread, and a
// later call may replace it.
std::string LastError(const std::string& what) {
  const git_error* error = git_error_last();
  return what + ": " + (error != nullptr && error->message != nullptr ? error->message : "unknown error");
}

std::string BranchRef(const std::string& branch) { return "refs/heads/" + branch; }

std::string Hex(const git_oid& id) {
  char text[GIT_OID_HEXSZ + 1] = {};
  git_oid_tostr(text, sizeof text, &id);
  return text;
}

// Takes full ids only. The length is checked first because git_oid_fromstr expects all the digits;
// FindCommit deals with abbreviated ids itself.
std::optional<git_oid> OidOf(const std::string& hex) {
  git_oid id;
  if (hex.size() != GIT_OID_HEXSZ || git_oid_fromstr(&id, hex.c_str()) != 0) return std::nullopt;
  return id;
}

bool IsHex(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Null for a malformed id as well as for one that names no commit, so callers need only the one
// check.
OwnedCommit LookUpCommit(git_repository* repository, const std::string& hex) {
  git_commit* commit = nullptr;
  const std::optional<git_oid> id = OidOf(hex);
  if (!id || git_commit_lookup(&commit, repository, &*id) != 0) return nullptr;
  return OwnedCommit(commit);
}

// A null commit is allowed and gives a null tree, which is how a new branch without a parent comes
// to start from nothing.
Tree TreeOf(const git_commit* commit) {
  git_tree* tree = nullptr;
  if (commit == nullptr || git_commit_tree(&tree, commit) != 0) return nullptr;
  return Tree(tree);
}

// The path may lead through folders, as in press07/O0042.NC. An entry found by path is the
// caller's own copy, so it is freed here and outlives the tree it came from, unlike the entries
// FilesAt gets by index.
TreeEntry EntryAt(const git_tree* tree, const std::string& path) {
  git_tree_entry* entry = nullptr;
  if (tree == nullptr || git_tree_entry_bypath(&entry, tree, path.c_str()) != 0) return nullptr;
  return TreeEntry(entry);
}

// The folder's tree within `root`; null when there is none.
Tree SubtreeOf(git_repository* repository, const git_tree* root, const std::string& folder) {
  const TreeEntry entry = EntryAt(root, folder);
  git_tree* tree = nullptr;
  // The type is checked before the look-up, so a file standing at the folder's path counts as no
  // folder.
  if (entry == nullptr || git_tree_entry_type(entry.get()) != GIT_OBJECT_TREE ||
      git_tree_lookup(&tree, repository, git_tree_entry_id(entry.get())) != 0) {
    return nullptr;
  }
  return Tree(tree);
}

// The blobs written and the folder's tree made from `base` with the
// changes; nothing when libgit2 refused (a name that cannot be a file's).
std::optional<git_oid> ChangedFolder(git_repository* repository, const git_tree* base,
                                     const std::vector<FileChange>& changes, std::string& error) {
  git_treebuilder* raw = nullptr;
  if (git_treebuilder_new(&raw, repository, base) != 0) {
    error = LastError("the folder cannot be read");
    return std::nullopt;
  }
  // A null base gives an empty builder; otherwise it starts with the folder's entries, and files
  // the changes do not name stay as they were.
  const TreeBuilder builder(raw);
  for (const FileChange& change : changes) {
    if (!change.bytes) {
      // Removing a name the folder does not hold would be an error in libgit2, so it is looked for
      // first. ProgramFilesIn asks for such removals whenever a program has no setup file.
      if (git_treebuilder_get(builder.get(), change.name.c_str()) != nullptr &&
          git_treebuilder_remove(builder.get(), change.name.c_str()) != 0) {
        error = LastError(change.name + " cannot be removed");
        return std::nullopt;
      }
      continue;
    }
    git_oid blob;
    // The blob goes into the object store at once, before any commit refers to it; a failed or
    // repeated try leaves it there unreferenced. Inserting a name that is already in the folder
    // replaces its entry.
    if (git_blob_create_from_buffer(&blob, repository, change.bytes->data(), change.bytes->size()) != 0 ||
        git_treebuilder_insert(nullptr, builder.get(), change.name.c_str(), &blob, GIT_FILEMODE_BLOB) != 0) {
      error = LastError(change.name + " cannot be stored");
      return std::nullopt;
    }
  }
  git_oid tree;
  // The zero id tells ChangedRoot that no file is left, so that it drops the folder rather than
  // storing an empty tree.
  if (git_treebuilder_entrycount(builder.get()) == 0) return git_oid{};
  if (git_treebuilder_write(&tree, builder.get()) != 0) {
    error = LastError("the folder cannot be written");
    return std::nullopt;
  }
  return tree;
}

// The root tree of `parent` (none: empty) with `folder` replaced; an
// emptied folder goes.
std::optional<git_oid> ChangedRoot(git_repository* repository, const git_commit* parent,
                                   const CommitRequest& request, std::string& error) {
  // Without a parent both trees are null, and the builders below start empty.
  const Tree root = TreeOf(parent);
  const Tree folder = SubtreeOf(repository, root.get(), request.folder);
  const std::optional<git_oid> changed = ChangedFolder(repository, folder.get(), request.changes, error);
  if (!changed) return std::nullopt;
  git_treebuilder* raw = nullptr;
  if (git_treebuilder_new(&raw, repository, root.get()) != 0) {
    error = LastError("the tree cannot be read");
    return std::nullopt;
  }
  const TreeBuilder builder(raw);
  // The builder starts from the old root, so the other folders carry over. An emptied folder that
  // was not there needs no step and counts as placed. The folder must be a single name, since a
  // tree entry's name cannot hold a slash.
  const bool emptied = git_oid_is_zero(&*changed);
  const int placed =
      emptied ? (git_treebuilder_get(builder.get(), request.folder.c_str()) == nullptr
                     ? 0
                     : git_treebuilder_remove(builder.get(), request.folder.c_str()))
              : git_treebuilder_insert(nullptr, builder.get(), request.folder.c_str(), &*changed,
                                       GIT_FILEMODE_TREE);
  git_oid tree;
  if (placed != 0 || git_treebuilder_write(&tree, builder.get()) != 0) {
    error = LastError("the folder " + request.folder + " cannot be stored");
    return std::nullopt;
  }
  return tree;
}

// Stamped with the current time, so each try of CommitOnce gets its own. Null when libgit2 refuses
// the name or address, for instance for an angle bracket.
GitSignature SignatureOf(const Signature& who) {
  git_signature* signature = nullptr;
  if (git_signature_now(&signature, who.name.c_str(), who.email.c_str()) != 0) return nullptr;
  return GitSignature(signature);
}

// The codes that mean another writer was in the way: the reference is no longer as expected, its
// lock is held, or it came to exist meanwhile. Any other code ends the commit without a retry.
bool Passing(int code) { return code == GIT_EMODIFIED || code == GIT_ELOCKED || code == GIT_EEXISTS; }

// A new bare repository at `path`, made beside it and moved there whole, so
// that a second writer starting at the same moment finds either none or a
// whole one, never one half made; true when one is there, made by whoever.
bool MakeWhole(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  // Each writer draws a random suffix, so that two starting together do not build in the same
  // folder.
  const fs::path place = fs::path(path).lexically_normal();
  const fs::path making = place.string() + ".making-" + std::to_string(std::random_device{}());
  // libgit2's initializer, not its macro, which clang warns leaves fields out.
  git_repository_init_options options;
  git_repository_init_options_init(&options, GIT_REPOSITORY_INIT_OPTIONS_VERSION);
  // MKPATH also makes the missing folders above the repository.
  options.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKPATH;
  options.initial_head = "main";
  git_repository* made = nullptr;
  if (git_repository_init_ext(&made, making.c_str(), &options) != 0) {
    error = LastError(path + ": no repository could be made");
    return false;
  }
  // The handle is closed before the move, since some platforms refuse to rename a folder with
  // files open in it.
  git_repository_free(made);
  std::error_code moved;
  // An empty folder in its place is replaced; one that another writer
  // filled meanwhile stays, and this one goes.
  fs::rename(making, place, moved);
  std::error_code ignored;
  if (moved) fs::remove_all(making, ignored);
  // A failed move with something now in the place means another writer was first, which serves as
  // well; the opening in Open then tells whether it is a repository.
  if (moved && fs::is_empty(place, ignored)) {
    error = path + ": no repository could be made: " + moved.message();
    return false;
  }
  return true;
}

}  // namespace

// Initialization is counted by libgit2: each failing return after it gives its count back, and on
// success the destructor does.
std::unique_ptr<GitRepository> GitRepository::Open(const std::string& path, std::string& error) {
  // libgit2's own state lives while any repository is open.
  git_libgit2_init();
  std::error_code ignored;
  // Only a missing or empty place is made into a repository; a folder with anything in it has to
  // be one already.
  const bool fresh = !std::filesystem::exists(path, ignored) || std::filesystem::is_empty(path, ignored);
  git_repository* repository = nullptr;
  if (fresh && !MakeWhole(path, error)) {
    git_libgit2_shutdown();
    return nullptr;
  }
  // NO_SEARCH keeps libgit2 from climbing to a repository in a folder above when this path is not
  // one itself.
  if (git_repository_open_ext(&repository, path.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
    // The error text is copied before the shutdown, which may free libgit2's error state.
    error = LastError(path + ": not a git repository");
    git_libgit2_shutdown();
    return nullptr;
  }
  return std::unique_ptr<GitRepository>(new GitRepository(repository));
}

// The repository is freed first, while libgit2 is still initialized.
GitRepository::~GitRepository() {
  git_repository_free(repository_);
  git_libgit2_shutdown();
}

// Each try rebuilds the trees from the tip as it then stands, so what another writer committed in
// between is kept; where both changed the same file, the later commit's bytes are at the tip.
// Blocks the calling thread while it waits.
std::optional<std::string> GitRepository::Commit(const CommitRequest& request, std::string& error) {
  std::chrono::milliseconds wait = kFirstWait;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::string id;
    switch (CommitOnce(request, id, error)) {
      case Try::kDone:
        return id;
      case Try::kFailed:
        return std::nullopt;
      case Try::kRetry:
        break;
    }
    // Another writer holds or just moved the branch: it is done in moments.
    std::this_thread::sleep_for(wait);
    wait = std::min(wait * 2, kLongestWait);
  }
  // The error still holds the last try's reason, which is put after the branch's name.
  error = "the branch " + request.branch + " stayed busy with other writers: " + error;
  return std::nullopt;
}

GitRepository::Try GitRepository::CommitOnce(const CommitRequest& request, std::string& id,
                                             std::string& error) {
  // Read once per try: the same tip is the commit's parent and the value the branch must still
  // have below. Reading it again for that check would let another writer's commit be dropped from
  // the branch.
  const std::optional<std::string> tip = BranchTip(request.branch);
  const OwnedCommit parent = tip ? LookUpCommit(repository_, *tip) : nullptr;
  if (tip && parent == nullptr) {
    error = LastError("the branch " + request.branch + " cannot be read");
    return Try::kFailed;
  }
  const std::optional<git_oid> tree_id = ChangedRoot(repository_, parent.get(), request, error);
  if (!tree_id) return Try::kFailed;
  git_tree* raw_tree = nullptr;
  if (git_tree_lookup(&raw_tree, repository_, &*tree_id) != 0) {
    error = LastError("the new tree cannot be read");
    return Try::kFailed;
  }
  const Tree tree(raw_tree);
  const GitSignature author = SignatureOf(request.author);
  const GitSignature committer = SignatureOf(request.committer);
  if (author == nullptr || committer == nullptr) {
    error = LastError("the commit's names cannot be used");
    return Try::kFailed;
  }
  // For a new branch the one element is null, but the count of 0 passed below keeps it from being
  // read.
  const git_commit* parents[] = {parent.get()};
  git_oid commit;
  // The null reference name makes libgit2 write the commit object without moving any branch; that
  // is left to the guarded step below.
  if (git_commit_create(&commit, repository_, nullptr, author.get(), committer.get(), "UTF-8",
                        request.message.c_str(), tree.get(), parent ? 1 : 0, parents) != 0) {
    error = LastError("the commit cannot be written");
    return Try::kFailed;
  }
  const std::string ref = BranchRef(request.branch);
  git_reference* moved = nullptr;
  // The tip it was made on, or for a new branch the zero id: libgit2 then
  // checks under the branch's lock that no other writer made it meanwhile
  // (the plain create checks before taking the lock, and would overwrite).
  const git_oid expected = tip ? *OidOf(*tip) : git_oid{};
  // The 1 allows an existing reference to be replaced, and the expected id limits that to the tip
  // read above. If two writers both read A and one moves the branch to B, the other finds B
  // instead of A, gets GIT_EMODIFIED and is sent round again to commit on B.
  const int updated = git_reference_create_matching(&moved, repository_, ref.c_str(), &commit, 1, &expected,
                                                    request.message.c_str());
  git_reference_free(moved);
  if (updated == 0) {
    id = Hex(commit);
    return Try::kDone;
  }
  error = LastError("the branch " + request.branch + " cannot be moved");
  return Passing(updated) ? Try::kRetry : Try::kFailed;
}

// Any failure of the look-up gives nothing, so callers cannot tell a missing branch from one that
// could not be read.
std::optional<std::string> GitRepository::BranchTip(const std::string& branch) {
  git_oid id;
  if (git_reference_name_to_id(&id, repository_, BranchRef(branch).c_str()) != 0) return std::nullopt;
  return Hex(id);
}

// Tags go before ids: a tag named 1842 wins over a commit whose id begins with 1842.
std::optional<std::string> GitRepository::FindCommit(const std::string& revision, std::string& error) {
  git_reference* raw = nullptr;
  const std::string tag = "refs/tags/" + revision;
  // The name is checked first because a revision may be any text, and one that cannot be a tag's
  // name should go on to the id check.
  if (git_reference_is_valid_name(tag.c_str()) && git_reference_lookup(&raw, repository_, tag.c_str()) == 0) {
    const Reference reference(raw);
    git_object* peeled = nullptr;
    // Peeling follows an annotated tag to its commit. A tag on something else, such as a tree,
    // ends here with an error and is not tried as an id.
    if (git_reference_peel(&peeled, reference.get(), GIT_OBJECT_COMMIT) != 0) {
      error = LastError("the tag " + revision + " names no commit");
      return std::nullopt;
    }
    const Object commit(peeled);
    return Hex(*git_object_id(commit.get()));
  }
  git_oid prefix;
  git_object* found = nullptr;
  // An abbreviated id needs at least four digits: abc is refused, abcd is looked up.
  if (!IsHex(revision) || revision.size() < GIT_OID_MINPREFIXLEN || revision.size() > GIT_OID_HEXSZ ||
      git_oid_fromstrn(&prefix, revision.c_str(), revision.size()) != 0) {
    error = "no tag " + revision + ", nor a commit id";
    return std::nullopt;
  }
  // Asks for a commit, so the id of a file or folder is not accepted.
  const int looked = git_object_lookup_prefix(&found, repository_, &prefix, revision.size(), GIT_OBJECT_COMMIT);
  if (looked != 0) {
    error = looked == GIT_EAMBIGUOUS ? "the id " + revision + " names more than one commit"
                                     : "no commit " + revision + " in the library";
    return std::nullopt;
  }
  const Object commit(found);
  return Hex(*git_object_id(commit.get()));
}

std::optional<std::string> GitRepository::FileAt(const std::string& commit, const std::string& path) {
  const OwnedCommit found = LookUpCommit(repository_, commit);
  const Tree tree = TreeOf(found.get());
  const TreeEntry entry = EntryAt(tree.get(), path);
  git_blob* raw = nullptr;
  if (entry == nullptr || git_tree_entry_type(entry.get()) != GIT_OBJECT_BLOB ||
      git_blob_lookup(&raw, repository_, git_tree_entry_id(entry.get())) != 0) {
    return std::nullopt;
  }
  const Blob blob(raw);
  // The size is passed along because a file may hold zero bytes, and the copy is made before the
  // blob that owns the memory is freed.
  return std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                     static_cast<std::size_t>(git_blob_rawsize(blob.get())));
}

// Git derives the id from the content, so equal ids mean equal files or folders;
// ProgramLibrary::Collect uses this to see changes without reading any text.
std::string GitRepository::EntryIdAt(const std::string& commit, const std::string& path) {
  const OwnedCommit found = LookUpCommit(repository_, commit);
  // The tree is freed at the end of this statement; the entry is a copy of its own and stays
  // valid.
  const TreeEntry entry = EntryAt(TreeOf(found.get()).get(), path);
  if (entry == nullptr) return {};
  return Hex(*git_tree_entry_id(entry.get()));
}

std::vector<std::string> GitRepository::FilesAt(const std::string& commit, const std::string& folder) {
  const OwnedCommit found = LookUpCommit(repository_, commit);
  const Tree root = TreeOf(found.get());
  const Tree tree = SubtreeOf(repository_, root.get(), folder);
  std::vector<std::string> names;
  // A folder the commit lacks leaves the tree null and the list empty.
  for (std::size_t i = 0; tree != nullptr && i < git_tree_entrycount(tree.get()); ++i) {
    // This entry belongs to the tree and must not be freed. Folders within the folder are left out
    // and not entered.
    const git_tree_entry* entry = git_tree_entry_byindex(tree.get(), i);
    if (git_tree_entry_type(entry) == GIT_OBJECT_BLOB) names.emplace_back(git_tree_entry_name(entry));
  }
  return names;
}

// True also when visit stopped the walk or none of the branches exists; false comes with an error
// set.
bool GitRepository::Walk(const std::vector<std::string>& branches,
                         const std::function<bool(const CommitInfo&)>& visit, std::string& error) {
  git_revwalk* raw = nullptr;
  if (git_revwalk_new(&raw, repository_) != 0) {
    error = LastError("the history cannot be read");
    return false;
  }
  const RevWalk walk(raw);
  // Children before their parents, whatever their times say (many a commit
  // falls in the same second).
  git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
  bool any = false;
  for (const std::string& branch : branches) {
    const std::optional<std::string> tip = BranchTip(branch);
    // A machine that has had no transfer yet has no branch, which is not an error.
    if (!tip) continue;
    const git_oid id = *OidOf(*tip);
    if (git_revwalk_push(walk.get(), &id) != 0) {
      error = LastError("the branch " + branch + " cannot be read");
      return false;
    }
    any = true;
  }
  git_oid id;
  while (any && git_revwalk_next(&id, walk.get()) == 0) {
    const OwnedCommit commit = LookUpCommit(repository_, Hex(id));
    if (commit == nullptr) {
      error = LastError("the commit " + Hex(id) + " cannot be read");
      return false;
    }
    CommitInfo info;
    info.id = Hex(id);
    // Only the first parent is kept, so a merge is later compared with the branch it was merged
    // into.
    if (git_commit_parentcount(commit.get()) > 0) info.parent = Hex(*git_commit_parent_id(commit.get(), 0));
    info.message = git_commit_message(commit.get());
    // The author belongs to the commit object, so its texts are copied while the commit is alive.
    const git_signature* author = git_commit_author(commit.get());
    info.author = {author->name, author->email};
    info.time = author->when.time;
    if (!visit(info)) break;
  }
  return true;
}

}  // namespace tessaly::program_library
