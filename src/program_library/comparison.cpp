/*
 * Sets a program's text from the controller against the text at the tip of main, and puts the
 * controller's text on the machine's branch when it is not what that branch last held.
 * CompareWithReleased only reads; RecordIfChanged is the one that commits.
 */
#include "program_library/comparison.h"

namespace tessaly::program_library {

std::string_view VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kIdentical:
      return "identical";
    case Verdict::kDiffers:
      return "differs";
    case Verdict::kNotReleased:
      return "not released";
    case Verdict::kNotOnMachine:
      return "not on the machine";
  }
  return "differs";
}

Comparison CompareWithReleased(ProgramLibrary& library, const std::string& file,
                               const std::optional<std::string>& on_machine) {
  Comparison comparison;
  const std::optional<Found> released = library.Released(file);
  if (released) comparison.released = released->commit;
  // Absence on the controller is judged first: a file missing on both sides is not on the machine,
  // and released is still filled in when main has one.
  if (!on_machine) {
    comparison.verdict = Verdict::kNotOnMachine;
  } else if (!released) {
    comparison.verdict = Verdict::kNotReleased;
  } else {
    // The paths as `git diff main machines/NAME` labels them, for patch -p1.
    comparison.diff = DiffTexts(released->text, *on_machine, "released/" + library.PathOf(file),
                                "machine/" + library.PathOf(file));
    comparison.verdict = comparison.diff.identical ? Verdict::kIdentical : Verdict::kDiffers;
  }
  return comparison;
}

std::optional<std::string> RecordIfChanged(ProgramLibrary& library, const std::vector<FileChange>& files,
                                           const ChangeFacts& facts, std::string& error) {
  const std::optional<Found> last = library.LastOnMachine(files.front().name);
  // Only the first entry decides, so files must not be empty and a setup file changed alone makes
  // no commit.
  if (last && files.front().bytes && last->text == *files.front().bytes) return std::string();
  return library.Commit(Change::kChangedAtController, files, facts, error);
}

}  // namespace tessaly::program_library
