// The result object byte for byte: nulls for what is not there, and every
// text escaped so that any byte gives valid JSON.
#include "json_result.h"

#include <gtest/gtest.h>

namespace tessaly::host {
namespace {

TEST(JsonResultTest, TextsAreEscapedAndHighBytesBecomeCharacters) {
  EXPECT_EQ(JsonString("plain"), "\"plain\"");
  EXPECT_EQ(JsonString("say \"no\"\\"), "\"say \\\"no\\\"\\\\\"");
  EXPECT_EQ(JsonString("two\nlines\r\x01"), "\"two\\nlines\\u000d\\u0001\"");
  EXPECT_EQ(JsonString("\x7F\xE9"), "\"\\u007f\\u00e9\"");
  // UTF-8 (an MES's program name) stays; a cut or overlong sequence is bytes.
  EXPECT_EQ(JsonString("T\xC3\xA9LE \xE2\x82\xAC"), "\"T\xC3\xA9LE \xE2\x82\xAC\"");
  // E2 82 opens a three-byte sequence that the blank cuts short, and C0 AF is an overlong slash.
  // Each of these bytes is escaped singly, and the blank between them survives.
  EXPECT_EQ(JsonString("\xE2\x82 \xC0\xAF"), "\"\\u00e2\\u0082 \\u00c0\\u00af\"");
}

// With a command frame the id leads and the two times close the object. Times not set are written
// as null rather than left out.
TEST(JsonResultTest, TheServiceCommandFramesTheSameObject) {
  ExportResult result = RefusedResult("Mail", "\"message\" is empty");
  result.command = CommandFrame{"c-7", std::nullopt, std::nullopt};
  EXPECT_EQ(ToJson(result),
            "{\"id\": \"c-7\", \"op\": \"Mail\", \"outcome\": \"refused\", \"reason\": "
            "\"\\\"message\\\" is empty\", \"messages\": [], \"programs\": [], \"started\": null, "
            "\"ended\": null}");
}

// The whole text is compared, so the order of the keys and the blanks after colons and commas are
// part of what is fixed here.
TEST(JsonResultTest, ObjectCarriesItsFieldsInOrderWithNullsForWhatIsMissing) {
  ExportResult result;
  result.op = "ReceiveProgramAndSetup";
  result.outcome = ExportOutcome::kFailed;
  result.reason = "Data Not Received";
  result.messages = {{34, "Data Not Received"}, {std::nullopt, "Can not Open File: A:\\O1."}};
  result.programs = {{"O0001", ProgramOutcome::kCompleted, "recv/O0001", 12, "ab"},
                     {"O0002", ProgramOutcome::kFailed, std::nullopt, std::nullopt, std::nullopt}};
  EXPECT_EQ(ToJson(result),
            "{\"op\": \"ReceiveProgramAndSetup\", \"outcome\": \"failed\", \"reason\": \"Data Not "
            "Received\", \"messages\": [{\"code\": 34, \"text\": \"Data Not Received\"}, "
            "{\"code\": null, \"text\": \"Can not Open File: A:\\\\O1.\"}], \"programs\": "
            "[{\"name\": \"O0001\", \"outcome\": \"completed\", \"path\": \"recv/O0001\", "
            "\"bytes\": 12, \"sha256\": \"ab\"}, {\"name\": \"O0002\", \"outcome\": \"failed\", "
            "\"path\": null, \"bytes\": null, \"sha256\": null}]}");
  // Without a command frame the id and times are absent altogether, and the empty lists stay as []
  // instead of null.
  EXPECT_EQ(ToJson(RefusedResult("Mail", "no port")),
            "{\"op\": \"Mail\", \"outcome\": \"refused\", \"reason\": \"no port\", \"messages\": "
            "[], \"programs\": []}");
}

// The library's numbers, the names results carry, and back: any other
// number or name is no outcome at all, never a guessed one.
TEST(JsonResultTest, EachOutcomeHasItsNumberAndItsName) {
  // One row ties a library number to its outcome and its name; a new outcome needs a row here.
  const struct {
    int number;
    ExportOutcome outcome;
    const char* name;
  } cases[] = {{DNC_COMPLETED, ExportOutcome::kCompleted, "completed"},
               {DNC_FAILED, ExportOutcome::kFailed, "failed"},
               {DNC_CANCELLED, ExportOutcome::kCancelled, "cancelled"},
               {DNC_REFUSED, ExportOutcome::kRefused, "refused"}};
  // Each row is followed from number to outcome to name and back. A program's outcome can be
  // reached from the number or from the export outcome, and both ways must agree.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExportOutcomeOf(c.number), c.outcome);
    EXPECT_EQ(OutcomeName(c.outcome), c.name);
    EXPECT_EQ(ExportOutcomeNamed(c.name), c.outcome);
    const ProgramOutcome program = ProgramOutcomeOf(c.outcome);
    EXPECT_EQ(ProgramOutcomeOf(c.number), program);
    EXPECT_EQ(OutcomeName(program), c.name);
    EXPECT_EQ(ProgramOutcomeNamed(c.name), program);
  }
  for (const int number : {-1, 4}) {
    EXPECT_EQ(ExportOutcomeOf(number), std::nullopt);
    EXPECT_EQ(ProgramOutcomeOf(number), std::nullopt);
  }
  // Names match exactly: a capital, a trailing blank or an empty text is enough to give no
  // outcome.
  for (const char* name : {"", "Completed", "done", "refused "}) {
    EXPECT_EQ(ExportOutcomeNamed(name), std::nullopt);
    EXPECT_EQ(ProgramOutcomeNamed(name), std::nullopt);
  }
}

}  // namespace
}  // namespace tessaly::host
