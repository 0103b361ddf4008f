// tessaly-dnc library (release, log, diff) and tessaly-dnc compare: the
// machine's program library from the terminal, as its machine file names
// it. A release and a compare run as the machine's service runs them (a
// compare receives through the machine file's port into a scratch
// directory, never the program directory).
#pragma once

#include <span>
#include <string>

namespace tessaly::host {

// `args` are the words after "library". The exit status: 0 done (diff: the
// two versions are the same), 1 diff: they differ, 2 a usage error or a
// machine file that is refused or names no library, 3 it failed.
int RunLibrary(std::span<const std::string> args);
std::string LibraryUsageText();

// `args` are the words after "compare". The exit status: 0 every program
// is identical to its released version, 1 one differs, is not released or
// is not on the machine, 2 as above, 3 the compare itself failed.
int RunCompare(std::span<const std::string> args);
std::string CompareUsageText();

}  // namespace tessaly::host
