// What the host refuses to send without --force: an empty file, or bytes no
// part program has.
#include <gtest/gtest.h>

#include <string>

#include "outcome.h"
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

TEST(OutcomeTest, ErrorsAreTheLibrarysErrorTexts) {
  for (const char* error :
       {"Data Not Sent", "Can not Open File", "No Files in Directory",
        "Link Fail - CNC Fails to Respond for ENQ", "Invalid Communication Handle",
        "WriteFile fails in fXmitBuffer", "Can not open A:\\O0042.NCP"}) {
    EXPECT_TRUE(IsErrorMessage(error)) << error;
  }
  for (const char* other : {" ", "Please enter an integer between 0 and 9999",
                            "Require MS-DOS velda.pif file.",
                            "O0042: File Already Exists.\nDo You Wish To Overwrite It?"}) {
    EXPECT_FALSE(IsErrorMessage(other)) << other;
  }
}

TEST(OutcomeTest, AnErrorOutweighsAnUnansweredQuestion) {
  Outcome nothing;
  EXPECT_EQ(nothing.Status(), kExitDone);
  Outcome unanswered;
  unanswered.Unanswered();
  EXPECT_EQ(unanswered.Status(), kExitUnanswered);
  Outcome both;
  both.Unanswered();
  both.Error("Can not Open File");
  both.AddDetail("parts/O1.NC: No such file or directory");
  EXPECT_EQ(both.Status(), kExitFailed);
  EXPECT_EQ(both.LastError(), "Can not Open File: parts/O1.NC: No such file or directory");
}

}  // namespace
}  // namespace tessaly::host
