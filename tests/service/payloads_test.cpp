// Commands from the cmd topic, typed or refused with their reason, the
// exact JSON of the state, progress, result and directory payloads, and
// the readers of the result and progress: what the writers make reads
// back field for field, a wrong shape is given up with the field. The
// JSON Schemas of docs/payloads/ take what the parser takes and what the
// writers write.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "schema_verdicts.h"
#include "service/command.h"
#include "service/payloads.h"
#include "service/state_publisher.h"

namespace tessaly::service {
namespace {

// A fixed time lets the tests compare whole payloads. Offsets from it are in seconds: 5 more give
// 10:00:05, and 61 more carry into the minute, 10:01:01.
constexpr UtcSeconds kBoxingDay = 1798279200;  // 2026-12-26T10:00:00Z

// EXPECT_TRUE is used because the ASSERT macros need a function returning void. After a refusal
// the caller gets an empty Command, so its comparison fails as well and no empty optional is read.
Command Parsed(const std::string& payload) {
  const ParsedCommand parsed = ParseCommand(payload);
  EXPECT_TRUE(parsed.command) << payload << ": " << parsed.reason;
  return parsed.command.value_or(Command{});
}

TEST(Command, EachOpIsTypedWithItsFields) {
  // Text that is left out is std::nullopt and not an empty string, so a command that carries its
  // program's text can be told from one that names the program alone.
  EXPECT_EQ(Parsed(R"({"id":"c-1","op":"SendProgramAndSetup","program":"O0042"})"),
            (Command{"c-1", Op::kSendProgramAndSetup, SendProgramFields{"O0042", std::nullopt}}));
  // Inside the raw string \n is JSON's two-character escape; in the expected value it is a real
  // newline. The test so covers the unescaping too.
  EXPECT_EQ(Parsed(R"({"id":"c-2","op":"SendProgramAndSetup","program":"O7","text":"O7\nG90\n"})"),
            (Command{"c-2", Op::kSendProgramAndSetup, SendProgramFields{"O7", "O7\nG90\n"}}));
  EXPECT_EQ(Parsed(R"({"id":"c-3","op":"ReceiveDirectory"})"),
            (Command{"c-3", Op::kReceiveDirectory, ReceiveDirectoryFields{}}));
  // "all" sets the first flag and leaves the list empty, while a list of names clears the flag.
  // include_text is left out here and comes out false; replace has to be given in both forms as a
  // flag.
  EXPECT_EQ(Parsed(R"({"id":"c-4","op":"ReceiveProgramAndSetup","programs":"all","replace":true})"),
            (Command{"c-4", Op::kReceiveProgramAndSetup, ReceiveProgramsFields{true, {}, true, false}}));
  EXPECT_EQ(Parsed(R"({"id":"c-5","op":"ReceiveProgramAndSetup","programs":["O1","O2"],)"
                   R"("replace":false,"include_text":true})"),
            (Command{"c-5", Op::kReceiveProgramAndSetup,
                     ReceiveProgramsFields{false, {"O1", "O2"}, false, true}}));
  // 9999 is the last number taken; the refusals below try 10000.
  EXPECT_EQ(Parsed(R"({"id":"c-6","op":"DeleteSingleProgramAndSetup","number":9999})"),
            (Command{"c-6", Op::kDeleteSingleProgramAndSetup, DeleteProgramFields{9999}}));
  EXPECT_EQ(Parsed(R"({"id":"c-7","op":"DeleteMutiProgramsAndSetup","programs":["O3"]})"),
            (Command{"c-7", Op::kDeleteMutiProgramsAndSetup, DeleteProgramsFields{{"O3"}}}));
  EXPECT_EQ(Parsed(R"({"id":"c-8","op":"SendJobSchedule","job":42})"),
            (Command{"c-8", Op::kSendJobSchedule, SendJobFields{42}}));
  EXPECT_EQ(Parsed(R"({"id":"c-9","op":"ReceiveJobSchedule","replace":false})"),
            (Command{"c-9", Op::kReceiveJobSchedule, ReceiveJobFields{false}}));
  // The two entries hold upper and lower ends of the ranges, such as slots 18 and 1 and minutes 59
  // and 0. They are given with slot 18 first and must come back in that order, so the parser may
  // not sort them.
  EXPECT_EQ(Parsed(R"({"id":"c-10","op":"WriteJobSchedule","job":7,"send":true,"entries":[)"
                   R"({"slot":18,"program":42,"priority":9,"sheets":9999,"stop":true,)"
                   R"("hours":99,"minutes":59,"seconds":59},)"
                   R"({"slot":1,"program":0,"priority":0,"sheets":0,"stop":false,)"
                   R"("hours":0,"minutes":0,"seconds":0}]})"),
            (Command{"c-10", Op::kWriteJobSchedule,
                     WriteJobFields{7,
                                    {{18, 42, 9, 9999, true, 99, 59, 59},
                                     {1, 0, 0, 0, false, 0, 0, 0}},
                                    true}}));
  // A mail message may hold a newline, unlike an id or a user, where control characters are
  // refused.
  EXPECT_EQ(Parsed(R"({"id":"c-11","op":"Mail","from":"MES","to":"press 7",)"
                   R"("subject":"Next","message":"Run O0042\nthen O0043"})"),
            (Command{"c-11", Op::kMail, MailFields{"MES", "press 7", "Next", "Run O0042\nthen O0043"}}));
  EXPECT_EQ(Parsed(R"({"id":"c-12","op":"SendProgramAndSetup","program":"O7","revision":"released"})"),
            (Command{"c-12", Op::kSendProgramAndSetup, SendProgramFields{"O7", std::nullopt, "released"}}));
  // A tag may hold dots, dashes and slashes. The same letters can still be refused for their
  // arrangement, as "v1..v2" is further down.
  EXPECT_EQ(Parsed(R"({"id":"c-13","op":"SendProgramAndSetup","program":"O7","revision":"v2.1/press-07"})"),
            (Command{"c-13", Op::kSendProgramAndSetup, SendProgramFields{"O7", std::nullopt, "v2.1/press-07"}}));
  // The message and the text of a release are both optional but differ when left out: here the
  // text is std::nullopt, and in the next command the message is an empty string.
  EXPECT_EQ(Parsed(R"({"id":"c-14","op":"Release","program":"O7","message":"feed lowered"})"),
            (Command{"c-14", Op::kRelease, ReleaseFields{"O7", "feed lowered", std::nullopt}}));
  EXPECT_EQ(Parsed(R"({"id":"c-15","op":"Release","program":"O7","text":"O7\nM30\n"})"),
            (Command{"c-15", Op::kRelease, ReleaseFields{"O7", "", "O7\nM30\n"}}));
  EXPECT_EQ(Parsed(R"({"id":"c-16","op":"CompareProgram","programs":"all"})"),
            (Command{"c-16", Op::kCompareProgram, CompareFields{true, {}}}));
  EXPECT_EQ(Parsed(R"({"id":"c-17","op":"CompareProgram","programs":["O1","O2"]})"),
            (Command{"c-17", Op::kCompareProgram, CompareFields{false, {"O1", "O2"}}}));
}

TEST(Command, EveryOpTakesTheUserWhoSentIt) {
  // The three ops have no fields, one number and four strings of their own, so the user is seen to
  // be taken beside each kind and not reported as an unknown field.
  for (const std::string op : {R"("op":"ReceiveDirectory")", R"("op":"SendJobSchedule","job":1)",
                               R"("op":"Mail","from":"a","to":"b","subject":"c","message":"d")"}) {
    const Command command = Parsed(R"({"id":"c-1",)" + op + R"(,"user":"alice"})");
    EXPECT_EQ(command.user, "alice") << op;
  }
  // A command that names no user leaves the field empty. An empty name sent on purpose is refused
  // instead, as the case EmptyUser shows.
  EXPECT_EQ(Parsed(R"({"id":"c-1","op":"ReceiveDirectory"})").user, "");
}

// The id is empty by default for refusals in which none could be had: the payload could not be
// read, or its id is missing or unfit. Once a sound id has been read, a case must state it,
// because the sender needs it to match the refusal to its command.
struct Refused {
  const char* name;
  std::string payload;
  std::string reason;
  std::string id = "";  // the id the refusal is published under
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

// Has no state of its own; it ties the table of refusals to the one test body below.
class RefusedCommand : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedCommand, SaysWhy) {
  const ParsedCommand parsed = ParseCommand(GetParam().payload);
  EXPECT_FALSE(parsed.command);
  EXPECT_EQ(parsed.reason, GetParam().reason);
  // A number beyond a double's range spoils the reading of the whole payload, so those cases
  // expect an empty id even where "c-1" stands in the text.
  EXPECT_EQ(parsed.id, GetParam().id);
}

// An entry's fields without its slot and braces: a case writes {"slot":3, in front and } behind.
// It must be defined above kRefusals, since globals in one source file are initialised in the
// order they are defined and the table is built from this string.
const std::string kEntry =
    R"("program":1,"priority":1,"sheets":1,"stop":false,"hours":0,"minutes":0,"seconds":0)";

// Repeats a text of several bytes, which std::string's count constructor cannot do. Forty times
// the two bytes of an accented letter make 80 bytes in 40 characters, one byte over the limit of
// 79.
std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Also offered to the cmd schema near the end of the file, so a new case must be refused there too
// or be listed in kBeyondTheSchema. Byte places count from 1: the cut-off `{"id":"c-1",` has 12
// bytes and fails at 13, where more was expected; the stray byte at 10 is noticed at 11, where its
// continuation should be. The case over 4 MB is nothing but spaces, yet its reason is its size, so
// length is checked before the JSON is read.
const std::vector<Refused> kRefusals = {
        Refused{"NotJson", R"({"id":"c-1",)", "the command is not JSON (at byte 13)"},
        Refused{"NotUtf8", "{\"id\":\"c-\xE9\"}", "the command is not JSON (at byte 11)"},
        Refused{"NotAnObject", R"(["c-1"])", "the command is not a JSON object"},
        Refused{"Over4MB", std::string(kLargestCommand + 1, ' '),
                "the command is over 4 MB (4194305 bytes)"},
        Refused{"WithoutId", R"({"op":"ReceiveDirectory"})", "\"id\" is missing"},
        Refused{"EmptyId", R"({"id":"","op":"ReceiveDirectory"})",
                "\"id\" must be a string of 1 to 256 characters without control characters"},
        Refused{"NumberAsId", R"({"id":42,"op":"ReceiveDirectory"})",
                "\"id\" must be a string of 1 to 256 characters without control characters"},
        Refused{"WithoutOp", R"({"id":"c-1"})", "\"op\" is missing", "c-1"},
        Refused{"EmptyUser", R"({"id":"c-1","op":"ReceiveDirectory","user":""})",
                "\"user\" must be a string of 1 to 256 characters without control characters", "c-1"},
        Refused{"UserWithANewline", R"({"id":"c-1","op":"ReceiveDirectory","user":"al\nice"})",
                "\"user\" must be a string of 1 to 256 characters without control characters", "c-1"},
        Refused{"UnknownOp", R"({"id":"c-1","op":"FormatDisk"})", "unknown op \"FormatDisk\"", "c-1"},
        Refused{"UnknownField", R"({"id":"c-1","op":"ReceiveDirectory","force":true})",
                "unknown field \"force\"", "c-1"},
        Refused{"MissingField", R"({"id":"c-1","op":"SendProgramAndSetup"})",
                "\"program\" is missing", "c-1"},
        Refused{"IllTypedFlag",
                R"({"id":"c-1","op":"ReceiveJobSchedule","replace":"yes"})",
                "\"replace\" must be true or false", "c-1"},
        Refused{"IllTypedText", R"({"id":"c-1","op":"SendProgramAndSetup","program":"O1","text":7})",
                "\"text\" must be a string", "c-1"},
        Refused{"ProgramUpwards", R"({"id":"c-1","op":"SendProgramAndSetup","program":".."})",
                "\"program\": the program name \"..\" would leave the program directory", "c-1"},
        Refused{"ProgramWithASlash",
                R"({"id":"c-1","op":"SendProgramAndSetup","program":"../etc/passwd"})",
                "\"program\": the program name \"../etc/passwd\" would leave the program directory",
                "c-1"},
        Refused{"ProgramWithADrive",
                R"({"id":"c-1","op":"DeleteMutiProgramsAndSetup","programs":["O1","C:O2"]})",
                "\"programs[1]\": the program name \"C:O2\" would leave the program directory", "c-1"},
        Refused{"ProgramWithABackslash",
                R"({"id":"c-1","op":"ReceiveProgramAndSetup","programs":["a\\b"],"replace":true})",
                "\"programs[0]\": the program name \"a\\b\" would leave the program directory", "c-1"},
        Refused{"ProgramWithAControlCharacter",
                R"({"id":"c-1","op":"SendProgramAndSetup","program":"O1\n"})",
                "\"program\": the program name \"O1\\x0A\" would leave the program directory", "c-1"},
        Refused{"EmptyProgram", R"({"id":"c-1","op":"SendProgramAndSetup","program":""})",
                "\"program\": the program name is empty", "c-1"},
        Refused{"NoProgramsToDelete", R"({"id":"c-1","op":"DeleteMutiProgramsAndSetup","programs":[]})",
                "\"programs\" is empty", "c-1"},
        Refused{"ProgramsNeitherAllNorAList",
                R"({"id":"c-1","op":"ReceiveProgramAndSetup","programs":"some","replace":true})",
                "\"programs\" must be \"all\" or a list of program names", "c-1"},
        Refused{"NumberOutOfRange", R"({"id":"c-1","op":"DeleteSingleProgramAndSetup","number":10000})",
                "\"number\" must be from 0 to 9999, not 10000", "c-1"},
        Refused{"NegativeNumber", R"({"id":"c-1","op":"SendJobSchedule","job":-1})",
                "\"job\" must be from 0 to 9999, not -1", "c-1"},
        Refused{"HugeNumber", R"({"id":"c-1","op":"SendJobSchedule","job":18446744073709551615})",
                "\"job\" must be from 0 to 9999, not 18446744073709551615", "c-1"},
        Refused{"FractionalNumber", R"({"id":"c-1","op":"SendJobSchedule","job":4.5})",
                "\"job\" must be an integer from 0 to 9999", "c-1"},
        // Numbers at and beyond the edges of what JSON readers hold.
        Refused{"NumberBeyondADouble", R"({"id":"c-1","op":"SendJobSchedule","job":1e999})",
                "the command cannot be read: a number beyond a double's range"},
        Refused{"NegativeNumberBeyondADouble",
                R"({"id":"c-1","op":"Mail","from":"a","to":"b","subject":"s","message":"m","x":-1e999})",
                "the command cannot be read: a number beyond a double's range"},
        Refused{"IdBeyondADouble", R"({"id":1e999,"op":"ReceiveDirectory"})",
                "the command cannot be read: a number beyond a double's range"},
        Refused{"LargestDouble", R"({"id":"c-1","op":"SendJobSchedule","job":1.7976931348623157e308})",
                "\"job\" must be an integer from 0 to 9999", "c-1"},
        Refused{"IntegerBeyond64Bits", R"({"id":"c-1","op":"SendJobSchedule","job":18446744073709551616})",
                "\"job\" must be an integer from 0 to 9999", "c-1"},
        Refused{"NegativeIntegerBeyond64Bits",
                R"({"id":"c-1","op":"DeleteSingleProgramAndSetup","number":-9223372036854775809})",
                "\"number\" must be an integer from 0 to 9999", "c-1"},
        Refused{"SlotOutOfRange",
                R"({"id":"c-1","op":"WriteJobSchedule","job":1,"entries":[{"slot":19,)" + kEntry + "}]}",
                "\"entries[0].slot\" must be from 1 to 18, not 19", "c-1"},
        Refused{"MinutesOutOfRange",
                R"({"id":"c-1","op":"WriteJobSchedule","job":1,"entries":[{"slot":2,)" +
                    std::string(R"("program":1,"priority":1,"sheets":1,"stop":false,"hours":0,)"
                                R"("minutes":60,"seconds":0}]})"),
                "\"entries[0].minutes\" must be from 0 to 59, not 60", "c-1"},
        Refused{"SlotTwice",
                R"({"id":"c-1","op":"WriteJobSchedule","job":1,"entries":[{"slot":3,)" + kEntry +
                    R"(},{"slot":3,)" + kEntry + "}]}",
                "\"entries[1].slot\": slot 3 is given twice", "c-1"},
        Refused{"EntryWithoutStop",
                R"({"id":"c-1","op":"WriteJobSchedule","job":1,"entries":[{"slot":3,"program":1,)"
                R"("priority":1,"sheets":1,"hours":0,"minutes":0,"seconds":0}]})",
                "\"entries[0].stop\" is missing", "c-1"},
        Refused{"EntryNotAnObject", R"({"id":"c-1","op":"WriteJobSchedule","job":1,"entries":[3]})",
                "\"entries[0]\" must be an object", "c-1"},
        Refused{"MailSubjectTooLong",
                R"({"id":"c-1","op":"Mail","from":"a","to":"b","message":"m","subject":")" +
                    std::string(80, 's') + "\"}",
                "\"subject\" is longer than 79 characters", "c-1"},
        Refused{"MailWithoutText", R"({"id":"c-1","op":"Mail","from":"a","to":"b","subject":"s","message":""})",
                "\"message\" is empty", "c-1"},
        Refused{"IdWithAControlCharacter", R"({"id":"c-\u0007","op":"ReceiveDirectory"})",
                "\"id\" must be a string of 1 to 256 characters without control characters"},
        Refused{"IdTooLong", R"({"id":")" + std::string(257, 'i') + R"(","op":"ReceiveDirectory"})",
                "\"id\" must be a string of 1 to 256 characters without control characters"},
        Refused{"WholeNumberWithAPoint", R"({"id":"c-1","op":"SendJobSchedule","job":4.0})",
                "\"job\" must be an integer from 0 to 9999", "c-1"},
        Refused{"MailLineOver79Bytes",
                R"({"id":"c-1","op":"Mail","from":")" + Repeated("\xC3\xA9", 40) +
                    R"(","to":"b","subject":"s","message":"m"})",
                "\"from\" is longer than 79 characters", "c-1"},
        // The program library's fields: only the revisions it names, never
        // git's wider syntax.
        Refused{"RevisionWithText",
                R"({"id":"c-1","op":"SendProgramAndSetup","program":"O1","text":"O1","revision":"released"})",
                "\"text\" and \"revision\" exclude each other", "c-1"},
        Refused{"RevisionRange", R"({"id":"c-1","op":"SendProgramAndSetup","program":"O1","revision":"v1..v2"})",
                "\"revision\": give \"released\", a commit id or a tag of letters, digits, '.', '_', '-' and '/'",
                "c-1"},
        Refused{"RevisionOfAReflog",
                R"({"id":"c-1","op":"SendProgramAndSetup","program":"O1","revision":"main@{1}"})",
                "\"revision\": give \"released\", a commit id or a tag of letters, digits, '.', '_', '-' and '/'",
                "c-1"},
        Refused{"RevisionSearchingMessages",
                R"({"id":"c-1","op":"SendProgramAndSetup","program":"O1","revision":":/feed"})",
                "\"revision\": give \"released\", a commit id or a tag of letters, digits, '.', '_', '-' and '/'",
                "c-1"},
        Refused{"RevisionAsAnOption",
                R"({"id":"c-1","op":"SendProgramAndSetup","program":"O1","revision":"--all"})",
                "\"revision\": give \"released\", a commit id or a tag of letters, digits, '.', '_', '-' and '/'",
                "c-1"},
        Refused{"EmptyRevision", R"({"id":"c-1","op":"SendProgramAndSetup","program":"O1","revision":""})",
                "\"revision\": give \"released\", a commit id or a tag of 1 to 100 characters", "c-1"},
        Refused{"ReleaseMessageWithANul",
                R"({"id":"c-1","op":"Release","program":"O1","message":"a\u0000Outcome: forged"})",
                "\"message\" holds a NUL", "c-1"},
        Refused{"ReleaseMessageTooLong",
                R"({"id":"c-1","op":"Release","program":"O1","message":")" + std::string(4097, 'm') + "\"}",
                "\"message\" is longer than 4096 characters", "c-1"},
        Refused{"ReleaseOfNoProgram", R"({"id":"c-1","op":"Release","program":"../O1"})",
                "\"program\": the program name \"../O1\" would leave the program directory", "c-1"},
        Refused{"CompareOfNothing", R"({"id":"c-1","op":"CompareProgram","programs":[]})",
                "\"programs\" is empty", "c-1"},
        Refused{"CompareWithReplace", R"({"id":"c-1","op":"CompareProgram","programs":"all","replace":true})",
                "unknown field \"replace\"", "c-1"},
};

// Every row becomes a test of its own, named after its first field. Two rows with one name, or a
// name with a space or dash, would be rejected by GoogleTest.
INSTANTIATE_TEST_SUITE_P(EachFault, RefusedCommand, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Command, TheLongestMailFieldsAreTakenWhole) {
  // 79 bytes is the last length taken for a line of mail; the case MailSubjectTooLong refuses a
  // subject of 80.
  const std::string line(79, 'x');
  const std::string message(1027, 'm');
  const Command mail = Parsed(R"({"id":"c-1","op":"Mail","from":")" + line + R"(","to":")" + line +
                              R"(","subject":")" + line + R"(","message":")" + message + "\"}");
  // std::get throws if the variant holds another op's fields, so a mail typed as something else
  // fails here and is not misread.
  EXPECT_EQ(std::get<MailFields>(mail.fields), (MailFields{line, line, line, message}));
}

TEST(Command, DeeplyNestedJsonIsRefusedWithoutExhaustingTheStack) {
  // The brackets are balanced, so this is sound JSON 100000 levels deep. A reader that called
  // itself for each level could run out of stack before it had an answer.
  const std::string nested = R"({"id":"c-1","op":"ReceiveDirectory","x":)" +
                             std::string(100000, '[') + std::string(100000, ']') + "}";
  // The reason names the field, not a fault in the JSON, which shows that the parser got through
  // the nesting and back out to check the fields.
  EXPECT_EQ(ParseCommand(nested).reason, "unknown field \"x\"");
}

TEST(Cancel, NamesTheCommandToCancel) {
  std::string reason;
  // The id comes back as the result, and the reason is meant for the calls that return nothing.
  // One string serves all the calls here, so it is compared right after each refusal whose text
  // matters.
  EXPECT_EQ(ParseCancel(R"({"id":"c-1842"})", reason), "c-1842");
  // This payload has two faults, a field that is not known and no id. The unknown field is the one
  // reported.
  EXPECT_FALSE(ParseCancel(R"({"command":"c-1842"})", reason));
  EXPECT_EQ(reason, "unknown field \"command\"");
  EXPECT_FALSE(ParseCancel("c-1842", reason));
  EXPECT_EQ(reason, "the command is not JSON (at byte 1)");
  // Refused in the same words as a command with such a number: the payload fails as a whole before
  // the type of its id is looked at.
  EXPECT_FALSE(ParseCancel(R"({"id":1e999})", reason));
  EXPECT_EQ(reason, "the command cannot be read: a number beyond a double's range");
}

TEST(Payloads, StateAndLastWill) {
  // Fields that do not apply are written as null and not left out. A busy line has a command and
  // an op but no reason; the line that is down has it the other way round.
  EXPECT_EQ(StatePayload({"press07", LineState::kBusy, "c-1842", "SendProgramAndSetup", std::nullopt,
                          kBoxingDay}),
            R"({"machine":"press07","link":"busy","command":"c-1842","op":"SendProgramAndSetup",)"
            R"("reason":null,"since":"2026-12-26T10:00:00Z"})");
  EXPECT_EQ(StatePayload({"press07", LineState::kDown, std::nullopt, std::nullopt,
                          "127.0.0.1:4001: Connection refused", kBoxingDay + 61}),
            R"({"machine":"press07","link":"down","command":null,"op":null,)"
            R"("reason":"127.0.0.1:4001: Connection refused","since":"2026-12-26T10:01:01Z"})");
  // The will has the state's own shape, so that a subscriber reads every
  // state alike; since is when it was handed to the broker.
  EXPECT_EQ(LastWillPayload("press07", kBoxingDay),
            R"({"machine":"press07","link":"offline","command":null,"op":null,)"
            R"("reason":"the broker lost the connection to the service",)"
            R"("since":"2026-12-26T10:00:00Z"})");
}

TEST(Payloads, Progress) {
  // An eta_s of 0 is a real estimate and must be written as 0. An estimate that is not known
  // becomes null, as the reset below shows; a writer that tested the number and not the optional
  // would mix up the two.
  ProgressEvent progress{"c-1842", "SendProgramAndSetup", "SENDING PART PROGRAM", "O0042",
                         512, 1185, 1, 8533, 0};
  EXPECT_EQ(ProgressPayload(progress),
            R"({"id":"c-1842","op":"SendProgramAndSetup","step":"SENDING PART PROGRAM",)"
            R"("program":"O0042","bytes":512,"size":1185,"block":1,"rate":8533,"eta_s":0})");
  progress.eta_s.reset();
  EXPECT_NE(ProgressPayload(progress).find(R"("eta_s":null)"), std::string::npos);
}

// A result of command `id` with its op and outcome, the rest to be filled in.
CommandResult ResultOf(std::string id, std::string op, ExportOutcome outcome) {
  // started and ended stay unset here and are written as null. A test of a command that ran has to
  // fill them in itself.
  CommandResult result;
  result.id = std::move(id);
  result.op = std::move(op);
  result.outcome = outcome;
  return result;
}

// The digest "ab12" is short so that the expected payloads stay readable. Where the schemas check
// this result, a digest of full length is put in its place.
CommandResult FailedSend() {
  CommandResult result = ResultOf("c-1842", "SendProgramAndSetup", ExportOutcome::kFailed);
  result.reason = "Link Fail - CNC Fails to Respond";
  result.messages = {{41, "Link Fail - CNC Fails to Respond"}};
  result.programs = {{"O0042", ProgramOutcome::kFailed, "/srv/nc/press07/O0042.NC", 1185, "ab12"}};
  result.started = kBoxingDay;
  result.ended = kBoxingDay + 5;
  return result;
}

// Refused before it ran, so it has neither times nor programs nor messages, only its reason. The
// quotes inside the reason must be escaped when it is written.
CommandResult RefusedMail() {
  CommandResult refused = ResultOf("c-7", "Mail", ExportOutcome::kRefused);
  refused.reason = "\"message\" is empty";
  return refused;
}

// What the service publishes reads back as what it kept.
void ExpectRoundTrip(const CommandResult& result) {
  // Converts to the export form and back, and compares the programs and messages alone. A loss in
  // another field, such as the user or the times, would not show here.
  const CommandResult back = AsCommandResult(AsExportResult(result));
  EXPECT_EQ(back.programs, result.programs);
  EXPECT_EQ(back.messages, result.messages);
}

TEST(Payloads, ResultWithMessagesAndPrograms) {
  const CommandResult result = FailedSend();
  // The result is written with a space after each colon and comma, while state, progress and
  // directory payloads have none. The comparison is exact, so spacing and the order of the keys
  // count as well.
  EXPECT_EQ(ResultPayload(result),
            R"({"id": "c-1842", "op": "SendProgramAndSetup", "outcome": "failed", )"
            R"("reason": "Link Fail - CNC Fails to Respond", )"
            R"("messages": [{"code": 41, "text": "Link Fail - CNC Fails to Respond"}], )"
            R"("programs": [{"name": "O0042", "outcome": "failed", "path": "/srv/nc/press07/O0042.NC", )"
            R"("bytes": 1185, "sha256": "ab12"}], )"
            R"("started": "2026-12-26T10:00:00Z", "ended": "2026-12-26T10:00:05Z"})");
  ExpectRoundTrip(result);
}

TEST(Payloads, TheUserWhoSentTheCommandComesLastOnlyWhenNamed) {
  CommandResult result = RefusedMail();
  // The other tests of this refusal expect no "user" key at all. Setting the name adds the key at
  // the very end, behind the two times.
  result.user = "alice";
  EXPECT_EQ(ResultPayload(result),
            R"({"id": "c-7", "op": "Mail", "outcome": "refused", "reason": "\"message\" is empty", )"
            R"("messages": [], "programs": [], "started": null, "ended": null, "user": "alice"})");
  ExpectRoundTrip(result);
}

TEST(Payloads, AProgramReceivedWithItsTextCarriesItAfterItsDigest) {
  CommandResult result = ResultOf("c-3", "ReceiveProgramAndSetup", ExportOutcome::kCompleted);
  // The text is 12 bytes long but the result says 9, and 9 is what must be written: the writer
  // passes the count on and does not work it out again.
  result.programs = {{"O0001", ProgramOutcome::kCompleted, "/srv/nc/O0001", 9, "cd", "O0001\r\nM30\r\n"}};
  EXPECT_NE(ResultPayload(result).find(
                R"("bytes": 9, "sha256": "cd", "text": "O0001\u000d\nM30\u000d\n"}])"),
            std::string::npos);
  ExpectRoundTrip(result);
}

TEST(Payloads, WhatIsNotThereIsNullAsTessalyDncPrintsIt) {
  CommandResult result = ResultOf("c-9", "DeleteMutiProgramsAndSetup", ExportOutcome::kCompleted);
  // -1 marks a message without a code. It must leave as null and come back as -1, as must the size
  // of the program below.
  result.messages = {{-1, "Are you sure?"}};
  // An empty path, a size of -1 and an empty digest are the marks for a program that has no file.
  // All three turn to null, while the result's empty reason stays an empty string.
  result.programs = {{"O0042", ProgramOutcome::kCompleted, "", -1, ""}};
  result.started = kBoxingDay;
  result.ended = kBoxingDay;
  EXPECT_EQ(ResultPayload(result),
            R"({"id": "c-9", "op": "DeleteMutiProgramsAndSetup", "outcome": "completed", )"
            R"("reason": "", "messages": [{"code": null, "text": "Are you sure?"}], )"
            R"("programs": [{"name": "O0042", "outcome": "completed", "path": null, "bytes": null, )"
            R"("sha256": null}], "started": "2026-12-26T10:00:00Z", "ended": "2026-12-26T10:00:00Z"})");
  ExpectRoundTrip(result);
}

// Forty hexadecimal digits, the length of a full git commit id. The schema cases further down also
// give its first seven digits as a revision.
const std::string kCommit = "3f2a9c1e4b5d6a7f8091a2b3c4d5e6f708192a3b";

// A compare's programs: one that differs, with its diff, and one that is
// missing on the controller.
CommandResult Compared() {
  CommandResult result = ResultOf("c-5", "CompareProgram", ExportOutcome::kCompleted);
  ProgramResult differs{"O0042", ProgramOutcome::kCompleted, "", -1, ""};
  differs.commit = kCommit;
  // In order: the verdict, the released commit, the lines added, the lines removed, the diff and
  // whether the diff was cut. The counts agree with the diff, which has one line with a plus and
  // one with a minus below its headers.
  differs.compare = host::Comparison{"differs", kCommit, 1, 1, "--- a\n+++ b\n@@ -1 +1 @@\n-X1\n+X2\n", false};
  ProgramResult missing{"O0043", ProgramOutcome::kCompleted, "", -1, ""};
  // Without a released commit, and the program has no commit either. These are two kinds of
  // absence: the commit's key is left out of the payload, while "released" is written as null
  // inside "compare".
  missing.compare = host::Comparison{"not on the machine", std::nullopt, 0, 0, "", false};
  result.programs = {differs, missing};
  return result;
}

TEST(Payloads, TheProgramLibrarysFieldsFollowTheDigestOnlyWhenThere) {
  const CommandResult compared = Compared();
  // A program's path, bytes and digest are written as null when absent, but commit, revision and
  // compare are dropped with their keys. A result that has nothing to do with the program library
  // therefore looks as it would without these fields.
  EXPECT_EQ(ResultPayload(compared),
            R"({"id": "c-5", "op": "CompareProgram", "outcome": "completed", "reason": "", "messages": [], )"
            R"("programs": [{"name": "O0042", "outcome": "completed", "path": null, "bytes": null, "sha256": null, )"
            R"("commit": "3f2a9c1e4b5d6a7f8091a2b3c4d5e6f708192a3b", "compare": {"verdict": "differs", )"
            R"("released": "3f2a9c1e4b5d6a7f8091a2b3c4d5e6f708192a3b", "added": 1, "removed": 1, )"
            R"("diff": "--- a\n+++ b\n@@ -1 +1 @@\n-X1\n+X2\n", "cut": false}}, )"
            R"({"name": "O0043", "outcome": "completed", "path": null, "bytes": null, "sha256": null, )"
            R"("compare": {"verdict": "not on the machine", "released": null, "added": 0, "removed": 0, )"
            R"("diff": "", "cut": false}}], "started": null, "ended": null})");
  ExpectRoundTrip(compared);
  CommandResult sent = ResultOf("c-6", "SendProgramAndSetup", ExportOutcome::kCompleted);
  sent.programs = {{"O0042", ProgramOutcome::kCompleted, "/srv/nc/O0042.NC", 9, "cd"}};
  sent.programs.front().commit = kCommit;
  sent.programs.front().revision = kCommit;
  // The closing brace right behind the revision shows that no "compare" key follows. The search
  // covers just this stretch, so the whole payload is printed if it is not found.
  EXPECT_NE(ResultPayload(sent).find(R"("sha256": "cd", "commit": ")" + kCommit + R"(", "revision": ")" + kCommit +
                                     R"("}])"),
            std::string::npos)
      << ResultPayload(sent);
  ExpectRoundTrip(sent);
}

TEST(Payloads, ARefusalNeverRanAndTextsThatAreNotUtf8AreMended) {
  EXPECT_EQ(ResultPayload(RefusedMail()),
            R"({"id": "c-7", "op": "Mail", "outcome": "refused", "reason": "\"message\" is empty", )"
            R"("messages": [], "programs": [], "started": null, "ended": null})");
  // \xC9 opens a two-byte character in UTF-8, but the L after it cannot continue one. The byte
  // alone is replaced by U+FFFD, the bytes EF BF BD in the expected text, and the L is kept.
  DirectoryEvent directory{{{"O0001", "O0001", "T\xC9LE", 1200}}, 1, 97, 6000, 50, kBoxingDay};
  EXPECT_EQ(DirectoryPayload(directory),
            R"({"programs":[{"name":"O0001","number":"O0001","comment":"T)"
            "\xEF\xBF\xBD"
            R"(LE","size":1200}],"count":1,"remaining":97,"memory":6000,"memory_feet":50,)"
            R"("received":"2026-12-26T10:00:00Z"})");
}

TEST(PayloadReaders, ResultsReadBackAsWritten) {
  // Adds what the plain failed result lacks: a message without a code whose text has a newline,
  // and a program with its path, size and digest absent. The reader has to turn each null back
  // into the mark the writer started from.
  CommandResult several = FailedSend();
  several.messages.push_back({-1, "two\nlines"});
  several.programs.push_back({"O0043", ProgramOutcome::kCancelled, "", -1, ""});
  CommandResult sent = ResultOf("c-6", "SendProgramAndSetup", ExportOutcome::kCompleted);
  sent.programs = {{"O0042", ProgramOutcome::kCompleted, "/srv/nc/O0042.NC", 9, "cd"}};
  sent.programs.front().commit = kCommit;
  sent.programs.front().revision = kCommit;
  for (const CommandResult& result : {several, RefusedMail(), Compared(), sent}) {
    std::string why;
    const std::optional<CommandResult> read = ParseResultPayload(ResultPayload(result), why);
    ASSERT_TRUE(read) << why;
    // The whole result is compared here, with id, op, outcome, reason and times, which the round
    // trip through the export form does not look at.
    EXPECT_EQ(*read, result);
  }
}

TEST(PayloadReaders, FieldsAddedLaterArePassedOver) {
  std::string why;
  // "phase" is a field the reader does not know. Commands are read strictly and refused for an
  // unknown field; payloads from the service are read leniently, so that an older reader can
  // follow a newer writer.
  const std::optional<ProgressEvent> read = ParseProgressPayload(
      R"({"id":"c-1","op":"ReceiveDirectory","step":"RECEIVING DIRECTORY","program":"",)"
      R"("bytes":10,"size":0,"block":1,"rate":0,"eta_s":null,"phase":"new"})",
      why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(read->step, "RECEIVING DIRECTORY");
  // A null eta_s reads as no estimate and not as 0.
  EXPECT_FALSE(read->eta_s);
}

TEST(PayloadReaders, ProgressReadsBackAsWritten) {
  const ProgressEvent progress{"c-1842", "SendProgramAndSetup", "SENDING PART PROGRAM", "O0042",
                               512, 1185, 1, 8533, 3};
  std::string why;
  const std::optional<ProgressEvent> read = ParseProgressPayload(ProgressPayload(progress), why);
  ASSERT_TRUE(read) << why;
  // Compares what both events are written as. A field that the writer left out would be missing on
  // both sides and go unnoticed here; the exact text in the test of the progress payload covers
  // that.
  EXPECT_EQ(ProgressPayload(*read), ProgressPayload(progress));
}

TEST(PayloadReaders, AWrongShapeSaysWhichField) {
  CommandResult several = FailedSend();
  several.programs.push_back({"O0043", ProgramOutcome::kCancelled, "", -1, ""});
  const std::string good = ResultPayload(several);
  // Swaps the first occurrence, so a change to "bytes": 1185 hits programs[0]. There is no check
  // that the text was found: a `from` that is not in the payload makes replace throw and the test
  // fail.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string payload = good;
    payload.replace(payload.find(from), from.size(), to);
    return payload;
  };
  // Every case but the first two is the good payload with one spot changed. Putting 7 at the head
  // of the messages makes it messages[0]. Giving the old list of programs to the key "later" keeps
  // the JSON sound. 18446744073709551616 is 2 to the 64th: too large for a 64-bit integer but well
  // within a double, so it is refused as no integer and not as out of range.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"id\":", "not JSON (at byte 7)"},
      {"[1,2]", "not a JSON object"},
      {replaced(R"("id": "c-1842", )", ""), "\"id\" is missing"},
      {replaced(R"("outcome": "failed")", R"("outcome": "lost")"), "\"outcome\" is not an outcome"},
      {replaced(R"("code": 41)", R"("code": "41")"), "\"messages[0].code\" must be an integer"},
      {replaced(R"("messages": [)", R"("messages": [7, )"), "\"messages[0]\" must be an object"},
      {replaced(R"("programs": [)", R"("programs": "none", "later": [)"), "\"programs\" must be a list"},
      {replaced(R"("bytes": 1185)", R"("bytes": "1185")"), "\"programs[0].bytes\" must be an integer"},
      {replaced(R"("started": "2026-12-26T10:00:00Z")", R"("started": "today")"),
       "\"started\" is not a UTC time"},
      {replaced(R"("bytes": 1185)", R"("bytes": 1e999)"), "a number beyond a double's range"},
      {replaced(R"("code": 41)", R"("code": -1.8e308)"), "a number beyond a double's range"},
      {replaced(R"("bytes": 1185)", R"("bytes": 18446744073709551616)"),
       "\"programs[0].bytes\" must be an integer"},
  };
  for (const auto& [payload, want] : cases) {
    std::string why;
    EXPECT_FALSE(ParseResultPayload(payload, why)) << payload;
    // The wording is compared too, for it tells the reader of a log which field was wrong.
    EXPECT_EQ(why, want) << payload;
  }
  std::string why;
  // The fields after the step are missing as well; the first fault met is the one reported.
  EXPECT_FALSE(ParseProgressPayload(R"({"id":"c-1","op":"Mail","step":1})", why));
  EXPECT_EQ(why, "\"step\" must be a string");
  // Here too there are fields missing, but the number beyond a double's range comes first, because
  // it stops the payload from being read at all.
  EXPECT_FALSE(ParseProgressPayload(R"({"id":"c-1","op":"Mail","step":"S","bytes":1e400})", why));
  EXPECT_EQ(why, "a number beyond a double's range");
}

// The JSON Schemas of docs/payloads/ against the parser and the writers:
// a client that checks its commands by them is refused nothing they take,
// and every payload the service writes meets them.

// What the cmd schema cannot say (lengths in bytes, a slot given twice, a
// whole number written with a point): the parser alone refuses these.
const std::set<std::string> kBeyondTheSchema = {"SlotTwice", "WholeNumberWithAPoint",
                                                "MailLineOver79Bytes"};

TEST(PayloadSchemas, RefuseWhatTheParserRefuses) {
  std::vector<test::TopicPayload> payloads;
  // The order is kept, since each verdict is matched to its refusal by index alone.
  for (const Refused& refused : kRefusals) payloads.push_back({"cmd", refused.payload});
  const std::vector<std::string> verdicts = test::SchemaVerdicts(payloads);
  // An assertion and not an expectation: with fewer verdicts than payloads the loop would read
  // past the end. The verdicts are printed because they may hold the reason for a wrong count.
  ASSERT_EQ(verdicts.size(), kRefusals.size()) << ::testing::PrintToString(verdicts);
  for (std::size_t i = 0; i < kRefusals.size(); ++i) {
    // Works in both directions. A refusal in kBeyondTheSchema must be valid by the schema, and one
    // that is not listed must be invalid. If the schema learns to refuse a listed case, this fails
    // until the name is taken off the list.
    EXPECT_EQ(verdicts[i] == "valid", kBeyondTheSchema.contains(kRefusals[i].name))
        << kRefusals[i].name << ": " << verdicts[i];
  }
}

// One flag serves for two checks, as the parser and the schema must agree on each of these
// payloads. A case on which they differ does not belong in this table but among the refusals, with
// its name in kBeyondTheSchema.
struct Offered {
  test::TopicPayload sent;
  bool taken;
};

// Whether the service takes the payload of the cmd or cancel topic.
bool Takes(const test::TopicPayload& sent) {
  // ParseCancel needs somewhere to put its reason, which is dropped here: the answer is just yes
  // or no. A topic other than cancel is read as a command.
  std::string reason;
  if (sent.topic == "cancel") return ParseCancel(sent.payload, reason).has_value();
  return ParseCommand(sent.payload).command.has_value();
}

TEST(PayloadSchemas, TakeWhatTheParserTakes) {
  const std::string mail_line(79, 'x');
  // Sets the limits from the side that is taken: mail lines of 79, a mail message of 1027, an id
  // of 256 and a release message of 4096. An empty list of entries is taken, unlike an empty list
  // of programs to delete. "v1.lock" is made of permitted characters and is refused all the same;
  // git allows no ref name that ends in .lock.
  const std::vector<Offered> cases = {
      {{"cmd", R"({"id":"c-1","op":"SendProgramAndSetup","program":"O0042","text":"O0042\nM30\n"})"},
       true},
      {{"cmd", R"({"id":"c-2","op":"ReceiveDirectory"})"}, true},
      {{"cmd", R"({"id":"c-3","op":"ReceiveProgramAndSetup","programs":"all","replace":true})"},
       true},
      {{"cmd", R"({"id":"c-4","op":"ReceiveProgramAndSetup","programs":["O1","O 2.NC"],)"
               R"("replace":false,"include_text":true})"},
       true},
      {{"cmd", R"({"id":"c-5","op":"DeleteSingleProgramAndSetup","number":0})"}, true},
      {{"cmd", R"({"id":"c-6","op":"DeleteMutiProgramsAndSetup","programs":["O3"]})"}, true},
      {{"cmd", R"({"id":"c-7","op":"SendJobSchedule","job":9999})"}, true},
      {{"cmd", R"({"id":"c-8","op":"ReceiveJobSchedule","replace":false})"}, true},
      {{"cmd", R"({"id":"c-9","op":"WriteJobSchedule","job":7,"send":true,"entries":[)"
               R"({"slot":18,"program":9999,"priority":9,"sheets":9999,"stop":true,)"
               R"("hours":99,"minutes":59,"seconds":59},)"
               R"({"slot":1,"program":0,"priority":0,"sheets":0,"stop":false,)"
               R"("hours":0,"minutes":0,"seconds":0}]})"},
       true},
      {{"cmd", R"({"id":"c-10","op":"WriteJobSchedule","job":7,"entries":[]})"}, true},
      {{"cmd", R"({"id":"c-11","op":"Mail","from":")" + mail_line + R"(","to":"press 7",)"
               R"("subject":"Next","message":")" + std::string(1027, 'm') + "\"}"},
       true},
      {{"cmd", R"({"id":")" + std::string(256, 'i') + R"(","op":"ReceiveDirectory"})"}, true},
      {{"cmd", R"({"id":"c-12","op":"SendProgramAndSetup","program":"O1","revision":"3f2a9c1"})"}, true},
      {{"cmd", R"({"id":"c-13","op":"SendProgramAndSetup","program":"O1","revision":"v1.lock"})"}, false},
      {{"cmd", R"({"id":"c-14","op":"Release","program":"O1","message":")" + std::string(4096, 'm') +
                   R"(","text":"O1\nM30\n"})"},
       true},
      {{"cmd", R"({"id":"c-15","op":"Release","program":"O1"})"}, true},
      {{"cmd", R"({"id":"c-16","op":"Release","message":"no program"})"}, false},
      {{"cmd", R"({"id":"c-17","op":"CompareProgram","programs":["O1"]})"}, true},
      {{"cmd", R"({"id":"c-18","op":"CompareProgram","programs":"some"})"}, false},
      {{"cancel", R"({"id":"c-1842"})"}, true},
      {{"cancel", R"({"command":"c-1842"})"}, false},
      {{"cancel", R"({"id":"c-1842","op":"Mail"})"}, false},
      {{"cancel", R"({"id":""})"}, false},
      {{"cancel", "c-1842"}, false},
  };
  std::vector<test::TopicPayload> payloads;
  for (const Offered& each : cases) payloads.push_back(each.sent);
  const std::vector<std::string> verdicts = test::SchemaVerdicts(payloads);
  ASSERT_EQ(verdicts.size(), cases.size()) << ::testing::PrintToString(verdicts);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The parser and the schema are checked one by one against the same flag, so a failure shows
    // which of the two has moved.
    EXPECT_EQ(Takes(cases[i].sent), cases[i].taken) << cases[i].sent.payload;
    EXPECT_EQ(verdicts[i] == "valid", cases[i].taken)
        << cases[i].sent.payload << ": " << verdicts[i];
  }
}

// Each shape of each event the service publishes.
std::vector<test::TopicPayload> Written() {
  // Declared before the publisher, whose callback keeps a reference to it. Locals are destroyed in
  // reverse order, so the list is still there as long as the publisher is.
  std::vector<test::TopicPayload> written;
  // The real publisher makes the state events, so the payloads checked are those of its own
  // transitions. The callback turns an event into its payload as it arrives, and the fixed clock
  // supplies the times.
  StatePublisher state(
      "press07", [&written](const StateEvent& s) { written.push_back({"state", StatePayload(s)}); },
      [] { return kBoxingDay; });
  state.Idle();
  state.Busy("c-1842", "SendProgramAndSetup");
  state.Down("127.0.0.1:4001: Connection refused");
  state.Offline();
  // The will is added by hand because it does not come through the publisher. Its time is left out
  // of the call; that does no harm, as no exact text is compared here.
  written.push_back({"state", LastWillPayload("press07")});

  ProgressEvent progress{"c-1842", "SendProgramAndSetup", "SENDING PART PROGRAM", "O0042",
                         512, 1185, 1, 8533, 0};
  written.push_back({"progress", ProgressPayload(progress)});
  // The opposite of the first event: no program name, a size of 0 and no estimate, so the schema
  // has to accept an empty string, a zero and a null in these places.
  progress = {"c-1843", "ReceiveDirectory", "RECEIVING CNC PART PROGRAM DIRECTORY", "", 0, 0, 1, 0,
              std::nullopt};
  written.push_back({"progress", ProgressPayload(progress)});

  // 64 characters, the length of a SHA-256 digest in hexadecimal. It replaces the "ab12" of the
  // failed send, which is too short to be one.
  const std::string digest(64, 'c');
  CommandResult failed = FailedSend();
  failed.programs.front().sha256 = digest;
  failed.messages.push_back({-1, "Are you sure?"});
  // Gives the failed result a second program whose path, size and digest are null, beside the
  // first, which has all three.
  failed.programs.push_back({"O0043", ProgramOutcome::kFailed, "", -1, ""});
  CommandResult received = ResultOf("c-3", "ReceiveProgramAndSetup", ExportOutcome::kCompleted);
  // The only result in this list that carries a program's text. Its size of 12 is the true length
  // of that text.
  received.programs = {
      {"O0001", ProgramOutcome::kCompleted, "/srv/nc/O0001", 12, digest, "O0001\r\nM30\r\n"}};
  received.started = received.ended = kBoxingDay;
  // Refusals without an id or of an unknown op, and a command cancelled
  // before it ran.
  CommandResult released = ResultOf("c-4", "Release", ExportOutcome::kCompleted);
  released.programs = {{"O0042", ProgramOutcome::kCompleted, "/srv/nc/O0042.NC", 12, digest}};
  released.programs.front().commit = kCommit;
  released.programs.front().revision = kCommit;
  CommandResult compared = Compared();
  // A compare whose diff was cut short: the counts speak of 5000 and 4000 lines while the diff is
  // 65000 characters. It shows that a long diff with the cut flag set meets the schema too.
  ProgramResult cut{"O0044", ProgramOutcome::kCompleted, "", 0, ""};
  cut.compare = host::Comparison{"differs", kCommit, 5000, 4000, std::string(65000, 'x'), true};
  compared.programs.push_back(cut);
  // The last three stand for results with little to say: one without id and op, as when the
  // payload could not be read; one whose op the service does not know; and one cancelled with no
  // times. The schema must therefore not limit a result's op to the known names, nor require an id
  // with something in it.
  for (const CommandResult& result :
       {failed, received, released, compared, RefusedMail(), ResultOf("", "", ExportOutcome::kRefused),
        ResultOf("c-8", "Format", ExportOutcome::kRefused), ResultOf("c-9", "Mail", ExportOutcome::kCancelled)}) {
    written.push_back({"result", ResultPayload(result)});
  }

  // The first comment holds a byte that is not UTF-8, so the payload is fit for a JSON reader only
  // once the writer has mended it. The second program has a name longer than its number, and an
  // empty comment.
  DirectoryEvent directory{{{"O0001", "O0001", "T\xC9LE", 1200}, {"O12345", "O1234", "", 0}},
                           2, 97, 6000, 50, kBoxingDay};
  written.push_back({"directory", DirectoryPayload(directory)});
  // A directory without programs: the list is written empty and the counts are 0, which the schema
  // has to take.
  written.push_back({"directory", DirectoryPayload({{}, 0, 0, 0, 0, kBoxingDay})});
  return written;
}

TEST(PayloadSchemas, WhatTheServiceWritesMeetsThem) {
  const std::vector<test::TopicPayload> written = Written();
  const std::vector<std::string> verdicts = test::SchemaVerdicts(written);
  // Stops the test before the loop if a verdict is missing, as the verdicts are found by the index
  // of their payload.
  ASSERT_EQ(verdicts.size(), written.size()) << ::testing::PrintToString(verdicts);
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(verdicts[i], "valid") << written[i].payload;
  }
}

}  // namespace
}  // namespace tessaly::service
