// What reaches the terminal: no control character from the line, and the
// directory's columns where the dialog's tab stops put them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_text.h"

namespace tessaly::host {
namespace {

TEST(ConsoleTextTest, ControlBytesAreWrittenOut) {
  EXPECT_EQ(Printable("O0042 (BRACKET)"), "O0042 (BRACKET)");
  EXPECT_EQ(Printable(std::string("O\x1b[2J\x07\x7f\x80\xff\0X", 11)),
            "O\\x1B[2J\\x07\\x7F\\x80\\xFF\\x00X");
}

TEST(ConsoleTextTest, LinesEndAtLfOrCrLf) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"O0042: File Already Exists.\nDo You Wish To Overwrite It?",
       {"O0042: File Already Exists.", "Do You Wish To Overwrite It?"}},
      {"O1\r\nM30\r\n", {"O1", "M30"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\r", {"a\\x0Db\\x0D"}},  // a lone CR is no line end
      {"", {}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(PrintableLines(text), lines) << text;
}

TEST(ConsoleTextTest, AMessageKeepsItsLineBreaks) {
  EXPECT_EQ(PrintableMessage("Can not Open File: A:\\O1002.NCP.\nCheck If Drive Ready."),
            "Can not Open File: A:\\O1002.NCP.\nCheck If Drive Ready.");
  EXPECT_EQ(PrintableMessage("a\r\nb\x1b\n"), "a\nb\\x1B");
  EXPECT_EQ(PrintableMessage("\n\nc"), "\n\nc");
}

TEST(ConsoleTextTest, DirectoryLinesFallIntoColumns) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"O0042\tO0042\tBRACKET\t   1185",
       "O0042     O0042   BRACKET" + std::string(43, ' ') + "   1185"},
      // A name that reaches a stop moves on to the next one.
      {"LONGNAME10\t0042\tX\t1", "LONGNAME10" + std::string(8, ' ') + "0042" +
                                     std::string(46, ' ') + "X 1"},
      // Past the last stop a tab is one blank; control bytes are written out.
      {"A\tB\t" + std::string(60, 'C') + "\x1b\t9",
       "A         B       " + std::string(60, 'C') + "\\x1B 9"},
  };
  for (const auto& [line, columns] : cases) EXPECT_EQ(DirectoryColumns(line), columns) << line;
}

TEST(ConsoleTextTest, ScheduleLinesKeepTheirEightColumnsApart) {
  EXPECT_EQ(ScheduleColumns("O0042\t9\t  12\t   0\tY\t100:00:00\t00:00:00\tCOMPLETE"),
            "O0042  9    12     0  Y  100:00:00  00:00:00   COMPLETE");
}

TEST(ConsoleTextTest, TheProgramNameIsTheFirstColumn) {
  EXPECT_EQ(LineProgramName("O0042\tO0042\tBRACKET\t1185"), "O0042");
  EXPECT_EQ(LineProgramName("O0042"), "O0042");
}

}  // namespace
}  // namespace tessaly::host
