// A program on the controller against its released version: identical
// byte for byte, differs (with the diff, released against the
// controller's), not released, or not on the machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program_library/program_library.h"
#include "program_library/text_diff.h"

namespace tessaly::program_library {

enum class Verdict { kIdentical, kDiffers, kNotReleased, kNotOnMachine };

// "identical", "differs", "not released", "not on the machine".
std::string_view VerdictName(Verdict verdict);

struct Comparison {
  Verdict verdict = Verdict::kIdentical;
  std::string released;  // the released version's commit; empty when none
  TextDiff diff;         // released against the controller's
};

// `on_machine`: the controller's text, nothing when it has no such program.
Comparison CompareWithReleased(ProgramLibrary& library, const std::string& file,
                               const std::optional<std::string>& on_machine);

// The controller's text committed on the machine's branch as changed at
// the controller, when it differs from that branch's last version of the
// file (or the branch has none); the commit, "" when nothing changed, or
// nothing and why.
std::optional<std::string> RecordIfChanged(ProgramLibrary& library, const std::vector<FileChange>& files,
                                           const ChangeFacts& facts, std::string& error);

}  // namespace tessaly::program_library
