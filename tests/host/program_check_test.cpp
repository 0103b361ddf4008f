// What the host refuses to send without --force: an empty file, or bytes no
// part program has.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "program_check.h"

namespace tessaly::host {
namespace {

TEST(ProgramCheckTest, EmptyAndBinaryFilesAreNoPartPrograms) {
  const struct {
    std::string bytes;
    const char* problem;  // nullptr: a part program
  } cases[] = {
      {"O0042 (BRACKET)\r\nG90\tX1.000\r\n\x0C%\r\n\x1A", nullptr},
      {"\x12O1\nM30\n\x14\x7F\x7F", nullptr},  // tape punch on and off, leader
      {"", "is empty"},
      {std::string("O1\r\n\0", 5), "holds the byte 0x00 at offset 4, which no part program has"},
      {"O1\x1B[2J", "holds the byte 0x1B at offset 2, which no part program has"},
      {"\x7F""ELF\x02\x01", "holds the byte 0x02 at offset 4, which no part program has"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> problem = ProgramProblem(c.bytes);
    if (c.problem == nullptr) {
      EXPECT_FALSE(problem) << *problem;
    } else {
      EXPECT_EQ(problem.value_or("(none)"), c.problem);
    }
    // Looked at a byte at a time, as a large file is in pieces.
    ProgramCheck check;
    for (const char byte : c.bytes) check.Look({&byte, 1});
    EXPECT_EQ(check.Problem(), problem) << c.bytes;
  }
}

TEST(ProgramCheckTest, TheMemoryLeftComesFromTheDirectorysHeader) {
  const struct {
    std::string file;
    std::optional<std::int64_t> memory;
  } cases[] = {
      {"0003\n0097\n00001000\n00006000\n%O0010(SHELF)48\n%", 6000},
      {"0001\r\n0099\r\n00000000\r\n00030815\r\n%\r\nO0042(BRACKET)1185\r\n%", 30815},
      // A 16-bit count: a negative figure is the upper half of its range.
      {"1\n2\n3\n-5536\n%%", 60000},
      {"1\n2\n3\n   0\n%%", 0},
      // The dialog keeps the figure's first eight characters.
      {"1\n2\n3\n0000000123\n%%", 1},
      {"1\n2\n3\n  77\x1A\n%%", std::nullopt},  // Ctrl-Z ends the file
      {"1\n2\n3\n4\nO1(X)5\n%", std::nullopt},  // no "%" after the header
      {"1\n2\n3(4\n%%", std::nullopt},
      {"1\n2\n3\n" + std::string(100, '9') + "\n%%", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MemoryRemaining(c.file), c.memory) << c.file;
}

TEST(ProgramCheckTest, AProgramTooLargeIsToldInFigures) {
  const std::string larger = LargerThanMemory("O1001", 307214, 30815);
  EXPECT_EQ(larger, "O1001 is 307,214 bytes; the controller had 30,815 bytes free at its last "
                    "directory");
  EXPECT_EQ(LargerThanMemory("O7", 999, 0), "O7 is 999 bytes; the controller had 0 bytes free at "
                                            "its last directory");
  EXPECT_EQ(RefusedForMemory("O1001", larger),
            "the controller refused O1001: its memory may be full (" + larger +
                "); make room with DeleteMutiProgramsAndSetup (or DeleteSingleProgramAndSetup), "
                "then send it again");
  EXPECT_EQ(RefusedForMemory("O7", std::nullopt).find("(O7"), std::string::npos);
}

}  // namespace
}  // namespace tessaly::host
