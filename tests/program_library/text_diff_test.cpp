/*
 * Checks DiffTexts, which turns two program texts into unified diff text, counts of added and
 * removed lines, and numbered hunks. Small cases compare the exact text, a 20-line program checks
 * how hunks divide and number the lines, and a 5000-line rewrite checks the length limit. The
 * tests share no state, so their order does not matter.
 */
#include "program_library/text_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly::program_library {
namespace {

// A range of one line is written without its count, as in "@@ -1 +1 @@", and an empty side is 0,0.
TEST(TextDiff, UnifiedDiffsAndCountsOfTheChangesThatMatter) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    std::string unified;
    int added;
    int removed;
  };
  const std::vector<Case> cases = {
      {"identical", "O1\r\nM30\r\n", "O1\r\nM30\r\n", "", 0, 0},
      {"one line changed, shown without its CR", "O1\r\nG01 X10\r\nM30\r\n", "O1\r\nG01 X12\r\nM30\r\n",
       "--- old\n+++ new\n@@ -1,3 +1,3 @@\n O1\n-G01 X10\n+G01 X12\n M30\n", 1, 1},
      {"a line added at the end", "O1\nM30\n", "O1\nM30\n%\n", "--- old\n+++ new\n@@ -1,2 +1,3 @@\n O1\n M30\n+%\n",
       1, 0},
      {"from nothing", "", "O1\n", "--- old\n+++ new\n@@ -0,0 +1 @@\n+O1\n", 1, 0},
      {"the last line break lost", "O1\nM30\n", "O1\nM30",
       "--- old\n+++ new\n@@ -1,2 +1,2 @@\n O1\n-M30\n+M30\n\\ No newline at end of file\n", 1, 1},
      {"bytes of another encoding stay text", "O1 (\xE9)\n", "O1 (\xE8)\n",
       "--- old\n+++ new\n@@ -1 +1 @@\n-O1 (\xE9)\n+O1 (\xE8)\n", 1, 1},
  };
  for (const Case& c : cases) {
    const TextDiff diff = DiffTexts(c.before, c.after, "old", "new");
    EXPECT_EQ(diff.identical, c.before == c.after) << c.name;
    EXPECT_EQ(diff.unified, c.unified) << c.name;
    EXPECT_EQ(diff.added, c.added) << c.name;
    EXPECT_EQ(diff.removed, c.removed) << c.name;
    EXPECT_FALSE(diff.cut) << c.name;
  }
}

TEST(TextDiff, HunksNumberEachSidesLinesForTheSideBySideView) {
  std::string before, after;
  for (int i = 1; i <= 20; ++i) {
    before += "N" + std::to_string(i) + "\r\n";
    after += (i == 3 ? "N3 CHANGED" : "N" + std::to_string(i)) + "\r\n";
    if (i == 15) after += "N15B\r\n";
  }
  const TextDiff diff = DiffTexts(before, after, "a", "b");
  ASSERT_EQ(diff.hunks.size(), 2u);
  EXPECT_EQ(diff.hunks[0].header, "@@ -1,6 +1,6 @@");
  EXPECT_EQ(diff.hunks[0].lines[2], (DiffLine{'-', 3, 0, "N3"}));
  EXPECT_EQ(diff.hunks[0].lines[3], (DiffLine{'+', 0, 3, "N3 CHANGED"}));
  EXPECT_EQ(diff.hunks[0].lines[4], (DiffLine{' ', 4, 4, "N4"}));
  EXPECT_EQ(diff.hunks[1].header, "@@ -13,6 +13,7 @@");
  EXPECT_EQ(diff.hunks[1].lines[3], (DiffLine{'+', 0, 16, "N15B"}));
}

TEST(TextDiff, ALongDiffIsCutAtALinesEndWithinTheLimitAndCountsStayWhole) {
  std::string before, after;
  for (int i = 0; i < 5000; ++i) {
    before += "G01 X" + std::to_string(i) + "\n";
    after += "G01 Y" + std::to_string(i) + "\n";
  }
  const TextDiff diff = DiffTexts(before, after, "a", "b");
  EXPECT_TRUE(diff.cut);
  EXPECT_LE(diff.unified.size(), kLongestDiff);
  // The longest line here, such as "-G01 X4999" with its break, is 11 bytes, so leaving out one
  // that does not fit stays within this margin.
  EXPECT_GT(diff.unified.size(), kLongestDiff - 20);
  EXPECT_EQ(diff.unified.back(), '\n');
  EXPECT_EQ(diff.added, 5000);
  EXPECT_EQ(diff.removed, 5000);
  // The two name lines take 16 bytes; "@@ -1 +1 @@" and its break need 12 more, which passes 20.
  const TextDiff small = DiffTexts("a\n", "b\n", "old", "new", 20);
  EXPECT_EQ(small.unified, "--- old\n+++ new\n");
  EXPECT_TRUE(small.cut);
}

}  // namespace
}  // namespace tessaly::program_library
