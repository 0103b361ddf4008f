// tessaly-dnc remote's command line: each op's fields become the command
// payload under the same names, and a command the service would refuse is
// refused before anything is sent.
#include "remote_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tessaly::host {
namespace {

using test_support::TempDir;

// Puts the three connection options ahead of `words`, so that a case spells out only the op and
// its fields. Without them ParseRemote stops at "give --broker URL, --prefix P and --machine NAME"
// and never reaches the op. Empty `words` leave a command line that lacks nothing but its op,
// which one of the refusals relies on.
std::vector<std::string> Args(std::vector<std::string> words) {
  std::vector<std::string> args = {"--broker", "mqtt://broker.plant:1883", "--prefix",
                                   "plant1/dnc", "--machine", "press07"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

// Hands ParseRemote the fixed id "r-1" to use where the command line gives no --id, so that whole
// payloads can be compared as strings.
ParsedRemote Parse(std::vector<std::string> words) { return ParseRemote(Args(words), "r-1"); }

TEST(RemoteCommand, EachOpBuildsItsPayloadUnderTheFieldsNames) {
  TempDir dir;
  // The lines end in CR LF, so the payload shows that text=@ carries the file's bytes unchanged
  // and JSON writes them as \r\n.
  dir.Write("O0042", "O0042\r\nG01 X1\r\nM30\r\n");
  // The entries of a job schedule come from a file that already holds JSON. They must land in the
  // payload as an array of objects, not as one quoted string.
  dir.Write("entries.json", R"([{"slot":1,"program":42,"priority":5,"sheets":10,"stop":false,)"
                            R"("hours":0,"minutes":12,"seconds":30}])");
  // The payloads are compared as text, so the order of the fields counts as well as their values.
  // The op decides how a value is written: number=42 becomes a bare 42, yes and true both become
  // true, and no becomes false. The value all stays a string, while program names become an array
  // even when there is just one, so programs=O0001 gives ["O0001"]. A field splits at its first
  // equals sign, so message=a=b keeps "a=b". A bare word after SendProgramAndSetup is its program.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"SendProgramAndSetup", "O0042"},
       R"({"id":"r-1","op":"SendProgramAndSetup","program":"O0042"})"},
      {{"SendProgramAndSetup", "O0042", "text=@" + dir.path() + "O0042"},
       R"({"id":"r-1","op":"SendProgramAndSetup","program":"O0042","text":"O0042\r\nG01 X1\r\nM30\r\n"})"},
      {{"ReceiveDirectory"}, R"({"id":"r-1","op":"ReceiveDirectory"})"},
      {{"ReceiveProgramAndSetup", "programs=all", "replace=no"},
       R"({"id":"r-1","op":"ReceiveProgramAndSetup","programs":"all","replace":false})"},
      {{"ReceiveProgramAndSetup", "programs=O0001,O0002", "replace=yes", "include_text=true"},
       R"({"id":"r-1","op":"ReceiveProgramAndSetup","programs":["O0001","O0002"],"replace":true,"include_text":true})"},
      {{"DeleteSingleProgramAndSetup", "number=42"},
       R"({"id":"r-1","op":"DeleteSingleProgramAndSetup","number":42})"},
      {{"DeleteMutiProgramsAndSetup", "programs=O0001"},
       R"({"id":"r-1","op":"DeleteMutiProgramsAndSetup","programs":["O0001"]})"},
      {{"SendJobSchedule", "job=7"}, R"({"id":"r-1","op":"SendJobSchedule","job":7})"},
      {{"ReceiveJobSchedule", "replace=yes"},
       R"({"id":"r-1","op":"ReceiveJobSchedule","replace":true})"},
      {{"WriteJobSchedule", "job=7", "entries=@" + dir.path() + "entries.json", "send=yes"},
       R"({"id":"r-1","op":"WriteJobSchedule","job":7,"entries":[{"slot":1,"program":42,)"
       R"("priority":5,"sheets":10,"stop":false,"hours":0,"minutes":12,"seconds":30}],"send":true})"},
      {{"Mail", "from=MES", "to=Press 07", "subject=Shift", "message=a=b"},
       R"({"id":"r-1","op":"Mail","from":"MES","to":"Press 07","subject":"Shift","message":"a=b"})"},
      {{"SendProgramAndSetup", "O0042", "revision=released"},
       R"({"id":"r-1","op":"SendProgramAndSetup","program":"O0042","revision":"released"})"},
      {{"Release", "program=O0042", "message=feed lowered"},
       R"({"id":"r-1","op":"Release","program":"O0042","message":"feed lowered"})"},
      {{"CompareProgram", "programs=all"}, R"({"id":"r-1","op":"CompareProgram","programs":"all"})"},
  };
  for (const auto& [words, payload] : cases) {
    const ParsedRemote parsed = Parse(words);
    // An ASSERT, because the lines below dereference the request, which is empty after a refusal.
    ASSERT_TRUE(parsed.request) << words.front() << ": " << parsed.error;
    EXPECT_EQ(parsed.request->payload, payload);
    EXPECT_EQ(parsed.request->op, words.front());
  }
}

// Calls ParseRemote without Args, since the connection options are themselves the subject here.
TEST(RemoteCommand, TheConnectionOptionsAreKept) {
  const ParsedRemote parsed = ParseRemote(
      std::vector<std::string>{"--broker", "MQTTS://broker.plant", "--prefix", "plant1/dnc", "--machine", "press07",
       "--id", "c-1842", "--timeout", "30", "--json", "ReceiveDirectory"},
      "r-unused");
  ASSERT_TRUE(parsed.request) << parsed.error;
  const RemoteRequest& r = *parsed.request;
  // The scheme is given in capitals and without a port: it still counts as mqtts, which turns the
  // first member true and fills in port 8883.
  EXPECT_EQ(r.broker, (service::BrokerUrl{true, "broker.plant", 8883}));
  EXPECT_EQ(r.Topic("cmd"), "plant1/dnc/press07/cmd");
  // An id from --id displaces the one handed to ParseRemote, both in the request and inside the
  // payload below.
  EXPECT_EQ(r.id, "c-1842");
  EXPECT_EQ(r.payload, R"({"id":"c-1842","op":"ReceiveDirectory"})");
  EXPECT_EQ(r.timeout_s, 30);
  EXPECT_TRUE(r.json);
}

TEST(RemoteCommand, FreshIdsDiffer) {
  const std::string id = FreshCommandId();
  // The prefix "r-" takes 2 of the 18 characters, which leaves 16 to tell one id from another.
  EXPECT_EQ(id.size(), 18u);
  EXPECT_TRUE(id.starts_with("r-"));
  EXPECT_NE(id, FreshCommandId());
}

TEST(RemoteCommand, RefusalsSayWhy) {
  // Each error is compared whole. It begins with the op, then names the field or repeats the word
  // that was refused, except in the last case, where there is no op to name. Number 10000 lies one
  // past the top of the range 0 to 9999, while 4x fails earlier, as no number at all.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"Explode"}, "Explode: unknown op \"Explode\""},
      {{"ReceiveDirectory", "now"}, "ReceiveDirectory: now: give each field as FIELD=VALUE"},
      {{"SendProgramAndSetup"}, "SendProgramAndSetup: \"program\" is missing"},
      {{"SendProgramAndSetup", "../etc"},
       "SendProgramAndSetup: \"program\": the program name \"../etc\" would leave the program "
       "directory"},
      {{"SendProgramAndSetup", "O1", "O2"}, "SendProgramAndSetup: \"program\" is given twice"},
      {{"SendProgramAndSetup", "O1", "text=@/nowhere/O1"},
       "SendProgramAndSetup: text=@/nowhere/O1: the file cannot be read"},
      {{"ReceiveProgramAndSetup", "programs=all"},
       "ReceiveProgramAndSetup: \"replace\" is missing"},
      {{"ReceiveJobSchedule", "replace=maybe"},
       "ReceiveJobSchedule: replace=maybe: give yes or no"},
      {{"DeleteSingleProgramAndSetup", "number=4x"},
       "DeleteSingleProgramAndSetup: number=4x: not a number"},
      {{"DeleteSingleProgramAndSetup", "number=10000"},
       "DeleteSingleProgramAndSetup: \"number\" must be from 0 to 9999, not 10000"},
      {{"SendJobSchedule", "jobs=7"}, "SendJobSchedule: unknown field \"jobs\""},
      {{"ReceiveDirectory", "job=7"}, "ReceiveDirectory: unknown field \"job\""},
      {{"WriteJobSchedule", "job=7", "entries=[{"}, "WriteJobSchedule: entries: not JSON"},
      {{}, "no op given (see --help)"},
  };
  for (const auto& [words, error] : cases) {
    const ParsedRemote parsed = Parse(words);
    EXPECT_FALSE(parsed.request) << error;
    EXPECT_EQ(parsed.error, error);
  }
  // These command lines go to ParseRemote as they stand, because Args would supply the very
  // options that are missing or bad here.
  const std::vector<std::pair<std::vector<std::string>, std::string>> connections = {
      {{"ReceiveDirectory"}, "give --broker URL, --prefix P and --machine NAME"},
      {{"--broker", "http://x", "--prefix", "p", "--machine", "m", "ReceiveDirectory"},
       "--broker http://x: "},
      {{"--broker", "mqtt://x", "--prefix", "p/#", "--machine", "m", "ReceiveDirectory"},
       "--prefix: "},
      {{"--broker", "mqtt://x", "--prefix", "p", "--machine", "press/07", "ReceiveDirectory"},
       "--machine: "},
      {{"--broker", "mqtt://x", "--prefix", "p", "--machine", "m", "--password-file", "f",
        "ReceiveDirectory"},
       "--password-file needs --username"},
      {{"--broker", "mqtt://x", "--prefix", "p", "--machine", "m", "--timeout", "0",
        "ReceiveDirectory"},
       "bad value for --timeout: 0"},
  };
  for (const auto& [args, error] : connections) {
    const ParsedRemote parsed = ParseRemote(args, "r-1");
    EXPECT_FALSE(parsed.request) << error;
    // Only the beginning is compared: an expected text that ends in a colon and a space stops
    // where the reason starts, so the wording of that reason may change without breaking the test.
    EXPECT_TRUE(parsed.error.starts_with(error)) << parsed.error;
  }
}

}  // namespace
}  // namespace tessaly::host
