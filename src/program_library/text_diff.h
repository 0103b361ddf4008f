// The difference between two versions of a program's text, line by line
// as git sees it (libgit2's diff, three lines of context): a unified diff
// for terminals, results and patch tools (the console draws its two sides
// from that text), the same hunks line by line for a caller in C++, and how
// many lines each side has that the other lacks. A line is shown without
// its line ending, LF or CR LF alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessaly::program_library {

// The longest unified diff a result carries.
inline constexpr std::size_t kLongestDiff = 64 * 1024;

struct DiffLine {
  char kind = ' ';     // ' ' in both, '-' only in the old, '+' only in the new
  int old_line = 0;    // its number in the old text; 0 for an added line
  int new_line = 0;    // in the new text; 0 for a removed line
  std::string text;
  bool operator==(const DiffLine&) const = default;
};

struct DiffHunk {
  std::string header;  // "@@ -3,7 +3,8 @@"
  std::vector<DiffLine> lines;
};

struct TextDiff {
  bool identical = true;  // byte for byte
  int added = 0;
  int removed = 0;
  std::string unified;  // "--- OLD\n+++ NEW\n@@ ... @@\n-...\n+...\n"; empty when identical
  bool cut = false;     // the unified diff stops at `longest` bytes, at the end of a line
  std::vector<DiffHunk> hunks;
};

TextDiff DiffTexts(const std::string& old_text, const std::string& new_text, const std::string& old_label,
                   const std::string& new_label, std::size_t longest = kLongestDiff);

}  // namespace tessaly::program_library
