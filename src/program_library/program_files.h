// A program's files as the library's program directory names them (the
// program with the machine's extension, its .SET and .GMT beside it), and
// the same files in the program library's folder of the machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library_files.h"
#include "program_library/git_repository.h"
#include "program_library/program_library.h"

namespace tessaly::program_library {

// "O0042.NC" (the extension of `files`), and the setup files' names.
std::string ProgramFileName(const host::LibraryFiles& files, const std::string& program);
std::vector<std::string> SetupFileNames(const std::string& program);

// The program and its setup files as the program directory holds them now;
// a setup file that is not there is one the folder no longer has. Nothing
// when the program's own file cannot be read, and `error` says why.
std::optional<std::vector<FileChange>> ProgramFilesIn(const host::LibraryFiles& files,
                                                      const std::string& program, std::string& error);

// The program and its setup files as the program directory holds them,
// committed as `change` (facts.program names the program); the commit, or
// nothing and why.
std::optional<std::string> CommitProgramFiles(ProgramLibrary& library, const host::LibraryFiles& files,
                                              Change change, const ChangeFacts& facts, std::string& error);

// The program's text at `revision` and its setup files of the same commit
// (those it has), written whole into the program directory; the commit,
// or nothing and why.
std::optional<std::string> WriteRevision(ProgramLibrary& library, const host::LibraryFiles& files,
                                         const std::string& program, const std::string& revision,
                                         std::string& error);

}  // namespace tessaly::program_library
