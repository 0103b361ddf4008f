// tessaly-dnc journal: the machine's journal as the service keeps it, one
// command with its programs after another, as text or as JSON lines.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace tessaly::host {

// `args` are the words after "journal". Lists on `out`, says what went
// wrong on `err`; the exit status: 0 listed, 1 no journal or one that
// cannot be read, 2 a usage error.
int RunJournal(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The usage text of the journal command, ending in a line feed.
std::string JournalUsageText();

}  // namespace tessaly::host
