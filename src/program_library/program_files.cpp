/*
 * Carries a program and its setup files between the program directory on disk and the commits of
 * the program library. The names come from the host's path functions with the directory left
 * blank, so one name serves in the commit's folder and, with the directory put before it, on disk.
 * CommitProgramFiles goes from disk to library through ProgramFilesIn; WriteRevision goes the
 * other way.
 */
#include "program_library/program_files.h"

#include "files.h"
#include "local_paths.h"

namespace tessaly::program_library {

namespace {

// The program directory's path of a file of the program's.
std::string DirectoryPath(const host::LibraryFiles& files, const std::string& name) {
  // No separator is added, so program_dir has to end with its own.
  return host::NativePath(files.program_dir + name);
}

}  // namespace

std::string ProgramFileName(const host::LibraryFiles& files, const std::string& program) {
  host::LibraryFiles bare = files;
  bare.program_dir.clear();
  return host::ProgramPath(bare, program);
}

std::vector<std::string> SetupFileNames(const std::string& program) {
  host::LibraryFiles bare;
  bare.program_dir.clear();
  return host::SetupPaths(bare, program);
}

std::optional<std::vector<FileChange>> ProgramFilesIn(const host::LibraryFiles& files,
                                                      const std::string& program, std::string& error) {
  const std::string name = ProgramFileName(files, program);
  std::optional<std::string> text = host::ReadFile(DirectoryPath(files, name));
  if (!text) {
    error = DirectoryPath(files, name) + " cannot be read";
    return std::nullopt;
  }
  std::vector<FileChange> changes{{name, std::move(text)}};
  for (const std::string& setup : SetupFileNames(program)) {
    // A setup file that gives no text is still listed, without bytes, which the commit takes as
    // its removal.
    changes.push_back({setup, host::ReadFile(DirectoryPath(files, setup))});
  }
  return changes;
}

std::optional<std::string> CommitProgramFiles(ProgramLibrary& library, const host::LibraryFiles& files,
                                              Change change, const ChangeFacts& facts, std::string& error) {
  const std::optional<std::vector<FileChange>> changes = ProgramFilesIn(files, facts.program, error);
  if (!changes) return std::nullopt;
  return library.Commit(change, *changes, facts, error);
}

std::optional<std::string> WriteRevision(ProgramLibrary& library, const host::LibraryFiles& files,
                                         const std::string& program, const std::string& revision,
                                         std::string& error) {
  const std::string name = ProgramFileName(files, program);
  const std::optional<Found> found = library.Read(name, revision, error);
  if (!found) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> writes{{name, found->text}};
  // Read by the commit found above, not by the revision: a name like released may move on between
  // reads, and the files would then come from different commits.
  for (const std::string& setup : SetupFileNames(program)) {
    std::string ignored;
    if (const std::optional<Found> file = library.Read(setup, found->commit, ignored)) {
      writes.emplace_back(setup, file->text);
    }
  }
  // Writing starts only once everything is read, so an unknown revision leaves the directory
  // untouched. A write that fails leaves the files before it already replaced.
  for (const auto& [file, text] : writes) {
    if (const std::optional<std::string> why = host::WriteWhole(DirectoryPath(files, file), text)) {
      error = "cannot write " + DirectoryPath(files, file) + ": " + *why;
      return std::nullopt;
    }
  }
  return found->commit;
}

}  // namespace tessaly::program_library
