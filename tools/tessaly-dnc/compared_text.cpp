/*
 * Prints compare verdicts and unified diffs through the console helpers. WriteCompared writes the
 * verdict line, then the commit if there is one, then passes the diff to WriteDiff, which colours
 * it only on a terminal. Its result separates identical, not identical and no comparison at all.
 */
#include "compared_text.h"

#include "console_text.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

constexpr std::size_t kShortCommit = 10;

}  // namespace

// An id shorter than ten characters comes back whole, and an empty one stays empty.
std::string ShortCommit(const std::string& commit) { return commit.substr(0, kShortCommit); }

void WriteDiff(const std::string& unified) {
  // Piped or redirected output gets the diff's text without colour codes, so that another program
  // can read it.
  if (!OutputIsTerminal()) {
    Write(unified);
    return;
  }
  for (const std::string& line : PrintableLines(unified)) {
    // The three-character file headers are tested before the single signs; the other way round
    // they would be coloured as removed and added lines.
    const char* colour = line.starts_with("---") || line.starts_with("+++") ? "\x1b[1m"
                         : line.starts_with("@@")                           ? "\x1b[36m"
                         : line.starts_with('-')                            ? "\x1b[31m"
                         : line.starts_with('+')                            ? "\x1b[32m"
                                                                            : "";
    // The colour is reset at the end of each line, so it cannot run on into what is printed next.
    Say(*colour == '\0' ? line : colour + line + "\x1b[0m");
  }
}

std::optional<bool> WriteCompared(const service::ProgramResult& program, const std::string& machine) {
  if (!program.compare) {
    SayError("tessaly-dnc compare: " + Printable(program.name) + ": " + std::string(OutcomeName(program.outcome)));
    return std::nullopt;
  }
  const Comparison& compared = *program.compare;
  std::string line = Printable(program.name) + "  " + compared.verdict;
  if (compared.verdict == "differs") {
    line += "  (+" + std::to_string(compared.added) + " -" + std::to_string(compared.removed) + ")";
  }
  Say(line);
  if (!program.commit.empty()) {
    Say("  changed at the controller: committed " + ShortCommit(program.commit) + " on machines/" +
        Printable(machine));
  }
  WriteDiff(compared.diff);
  if (compared.cut) Say("  (the diff stops here at 64 KB: tessaly-dnc library diff shows it whole)");
  return compared.verdict == "identical";
}

}  // namespace tessaly::host
