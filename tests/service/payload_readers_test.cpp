// The readers of the result and progress payloads: what the writers make
// reads back field for field, and a payload of the wrong shape is given
// up with the field that is wrong.
#include <gtest/gtest.h>

#include <string>

#include "service/payloads.h"

namespace tessaly::service {
namespace {

// Builds results and progress events, sends them through the writers and hands the text to
// ParseResultPayload and ParseProgressPayload. A reader returns an empty optional on failure and
// puts the reason in `why`, which the tests compare word for word. FailedSend supplies the
// filled-in result that the round trip and the wrong-shape cases start from.
constexpr UtcSeconds kBoxingDay = 1798279200;  // 2026-12-26T10:00:00Z

CommandResult FailedSend() {
  CommandResult result;
  result.id = "c-1842";
  result.op = "SendProgramAndSetup";
  result.outcome = Outcome::kFailed;
  result.reason = "Link Fail - CNC Fails to Respond";
  // The second message has the code -1 and a line break, which JSON can carry only as an escape.
  result.messages = {{41, "Link Fail - CNC Fails to Respond"}, {-1, "two\nlines"}};
  // The cancelled program has an empty path and digest and 0 bytes, so empty values take the round
  // trip beside filled ones.
  result.programs = {{"O0042", Outcome::kFailed, "/srv/nc/press07/O0042.NC", 1185, "ab12"},
                     {"O0043", Outcome::kCancelled, "", 0, ""}};
  result.started = kBoxingDay;
  result.ended = kBoxingDay + 5;
  return result;
}

TEST(PayloadReaders, ResultsReadBackAsWritten) {
  CommandResult refused;
  refused.id = "c-7";
  refused.op = "Mail";
  refused.outcome = Outcome::kRefused;
  refused.reason = "\"message\" is empty";
  // The refused result sets neither times nor lists, so the defaults have to survive as well.
  for (const CommandResult& result : {FailedSend(), refused}) {
    std::string why;
    const std::optional<CommandResult> read = ParseResultPayload(ResultPayload(result), why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(*read, result);
  }
}

// The payload carries a `phase` that ProgressEvent has no place for; the reader has to accept it,
// so that an older reader can follow a newer writer.
TEST(PayloadReaders, FieldsAddedLaterArePassedOver) {
  std::string why;
  const std::optional<ProgressEvent> read = ParseProgressPayload(
      R"({"id":"c-1","op":"ReceiveDirectory","step":"RECEIVING DIRECTORY","program":"",)"
      R"("bytes":10,"size":0,"block":1,"rate":0,"eta_s":null,"phase":"new"})",
      why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(read->step, "RECEIVING DIRECTORY");
  // A null eta_s becomes an empty optional, not 0.
  EXPECT_FALSE(read->eta_s);
}

TEST(PayloadReaders, ProgressReadsBackAsWritten) {
  const ProgressEvent progress{"c-1842", "SendProgramAndSetup", "SENDING PART PROGRAM", "O0042",
                               512, 1185, 1, 8533, 3};
  std::string why;
  const std::optional<ProgressEvent> read = ParseProgressPayload(ProgressPayload(progress), why);
  ASSERT_TRUE(read) << why;
  // Writes the event again and compares the texts, so the check covers the fields the writer
  // prints.
  EXPECT_EQ(ProgressPayload(*read), ProgressPayload(progress));
}

TEST(PayloadReaders, AWrongShapeSaysWhichField) {
  const std::string good = ResultPayload(FailedSend());
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string payload = good;
    payload.replace(payload.find(from), from.size(), to);
    return payload;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"id\":", "not JSON (at byte 7)"},
      {"[1,2]", "not a JSON object"},
      {replaced(R"("id":"c-1842",)", ""), "\"id\" is missing"},
      {replaced(R"("outcome":"failed")", R"("outcome":"lost")"), "\"outcome\" is not an outcome"},
      {replaced(R"("code":41)", R"("code":"41")"), "\"messages[0].code\" must be an integer"},
      {replaced(R"("messages":[)", R"("messages":[7,)"), "\"messages[0]\" must be an object"},
      {replaced(R"("programs":[)", R"("programs":"none","later":[)"), "\"programs\" must be a list"},
      {replaced(R"("bytes":1185)", R"("bytes":null)"), "\"programs[0].bytes\" must be an integer"},
      {replaced(R"("started":"2026-12-26T10:00:00Z")", R"("started":"today")"),
       "\"started\" is not a UTC time"},
  };
  for (const auto& [payload, want] : cases) {
    // Fresh for each case, so a reason left from the case before cannot match.
    std::string why;
    EXPECT_FALSE(ParseResultPayload(payload, why)) << payload;
    EXPECT_EQ(why, want) << payload;
  }
  std::string why;
  // Fields after `step` are missing too, yet the wrong type of `step` is what gets reported.
  EXPECT_FALSE(ParseProgressPayload(R"({"id":"c-1","op":"Mail","step":1})", why));
  EXPECT_EQ(why, "\"step\" must be a string");
}

}  // namespace
}  // namespace tessaly::service
