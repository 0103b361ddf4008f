// The answer syntax of --answers and of the prompts, and how answers meet
// message box buttons and directory lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "answers.h"

namespace tessaly::host {
namespace {

using Kind = AnswerKind;

// The value comes before the field, the reverse of the written order: the text "comments=A" is
// expected as A(Kind::kSetField, "A", "comments"). Kinds that carry neither leave both empty, so
// comparing whole answers also proves that nothing stray was filled in.
Answer A(Kind kind, std::string value = {}, std::string field = {}) {
  return Answer{kind, std::move(value), std::move(field)};
}

// The answers stand in the order the script gives them, since the vectors are compared element by
// element.
struct ParseCase {
  const char* text;
  std::vector<Answer> answers;
};

// Blanks around an answer and empty pieces between semicolons are dropped, and the words are
// matched in any case. "save", "send", "transfer" and "ok" all come out as kOk. Only the first "="
// splits, so "comments=A=B" sets "A=B"; the field name is lowered ("Unit" gives "unit") while its
// value keeps its case. A backslash escapes a semicolon or another backslash and otherwise stays,
// which is why "A\nB" typed in a message still holds its backslash and n here.
TEST(AnswersTest, ScriptsParseIntoTheirAnswers) {
  const std::vector<ParseCase> cases = {
      {"yes;number=42;select=0,2;ok",
       {A(Kind::kYes), A(Kind::kNumber, "42"), A(Kind::kSelect, "0,2"), A(Kind::kOk)}},
      {" YES ; ;Save;cancel;no ", {A(Kind::kYes), A(Kind::kOk), A(Kind::kCancel), A(Kind::kNo)}},
      {"comments=A\\;B;save", {A(Kind::kSetField, "A;B", "comments"), A(Kind::kOk)}},
      {"1036=x\\\\;cancel", {A(Kind::kSetField, "x\\", "1036"), A(Kind::kCancel)}},
      // Backslashes of a DOS path need no doubling.
      {"file=C:\\PARTS\\J0012.SKD", {A(Kind::kFile, "C:\\PARTS\\J0012.SKD")}},
      {"comments=A=B;Unit=Metric;block-delete=on",
       {A(Kind::kSetField, "A=B", "comments"), A(Kind::kSetField, "Metric", "unit"),
        A(Kind::kSetField, "on", "block-delete")}},
      {"number=-1", {A(Kind::kNumber, "-1")}},
      {"from=ME;to=YOU;message=A\\nB;send",
       {A(Kind::kSetField, "ME", "from"), A(Kind::kSetField, "YOU", "to"),
        A(Kind::kSetField, "A\\nB", "message"), A(Kind::kOk)}},
      {"drive=B;select=O0002;transfer",
       {A(Kind::kSetField, "B", "drive"), A(Kind::kSelect, "O0002"), A(Kind::kOk)}},
      {"job=42;jobs=1,18;program=42;sheets=10;stop=Y;hours=1;save",
       {A(Kind::kJob, "42"), A(Kind::kJobs, "1,18"), A(Kind::kSetField, "42", "program"),
        A(Kind::kSetField, "10", "sheets"), A(Kind::kSetField, "Y", "stop"),
        A(Kind::kSetField, "1", "hours"), A(Kind::kOk)}},
      {"", {}},
  };
  // An empty script passes through here too: it gives no answers and no error.
  for (const ParseCase& c : cases) {
    const ParsedAnswers parsed = ParseAnswers(c.text);
    EXPECT_EQ(parsed.error, "") << c.text;
    EXPECT_EQ(parsed.answers, c.answers) << c.text;
  }
}

// The reasons are compared in full, so a change of wording in the parser has to be made here as
// well. Each one quotes the offending piece, or names the key when nothing follows it.
TEST(AnswersTest, BadAnswersAreRefusedWithTheReason) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"yes;maybe", "unknown answer \"maybe\""},
      {"number=4x", "number= needs a whole number, not \"4x\""},
      {"number=", "number= needs a whole number, not \"\""},
      {"select=", "select= needs line numbers, program names or all, not \"\""},
      {"select=0,,2", "select= needs line numbers, program names or all, not \"0,,2\""},
      {"file=", "file= needs a path"},
      {"colour=red", "unknown field \"colour\""},
      {"override=perhaps", "override= needs on or off, not \"perhaps\""},
      {"job=J42", "job= needs a whole number, not \"J42\""},
      {"jobs=0", "jobs= needs job numbers from 1 to 18, not \"0\""},
      {"jobs=19", "jobs= needs job numbers from 1 to 18, not \"19\""},
      {"jobs=all", "jobs= needs job numbers from 1 to 18, not \"all\""},
  };
  for (const auto& [text, error] : cases) {
    const ParsedAnswers parsed = ParseAnswers(text);
    EXPECT_EQ(parsed.error, error) << text;
    // One bad answer discards the whole script: "yes;maybe" yields no answers even though "yes" is
    // valid by itself, so a script is never carried out halfway.
    EXPECT_TRUE(parsed.answers.empty()) << text;
  }
}

// What a bare word means depends on the prompt: "42" is a number at kNumber, a job at kJob and an
// error at kDialog, and "y" counts at the message box but not at kNumber. The full syntax still
// works beside the shortcuts, as "cancel" at kNumber and "save" at kJobs show.
TEST(AnswersTest, TypedLinesHaveShortcutsForTheQuestionAsked) {
  struct Case {
    const char* line;
    Prompt prompt;
    std::vector<Answer> answers;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"y", Prompt::kMessageBox, {A(Kind::kYes)}, ""},
      {" n ", Prompt::kMessageBox, {A(Kind::kNo)}, ""},
      {"42", Prompt::kNumber, {A(Kind::kNumber, "42")}, ""},
      {"cancel", Prompt::kNumber, {A(Kind::kCancel)}, ""},
      {"y", Prompt::kNumber, {}, "unknown answer \"y\""},
      {"0,2", Prompt::kSelect, {A(Kind::kSelect, "0,2")}, ""},
      {"O0042", Prompt::kSelect, {A(Kind::kSelect, "O0042")}, ""},
      {"cancel", Prompt::kSelect, {A(Kind::kCancel)}, ""},
      {"jobs/J0012.SKD", Prompt::kFile, {A(Kind::kFile, "jobs/J0012.SKD")}, ""},
      {"customer=ACME;save", Prompt::kDialog,
       {A(Kind::kSetField, "ACME", "customer"), A(Kind::kOk)}, ""},
      {"42", Prompt::kDialog, {}, "unknown answer \"42\""},
      {"42", Prompt::kJob, {A(Kind::kJob, "42")}, ""},
      {"2,5", Prompt::kJobs, {A(Kind::kJobs, "2,5")}, ""},
      {"save", Prompt::kJobs, {A(Kind::kOk)}, ""},
  };
  for (const Case& c : cases) {
    const ParsedAnswers parsed = ParseTypedAnswers(c.line, c.prompt);
    EXPECT_EQ(parsed.answers, c.answers) << c.line;
    EXPECT_EQ(parsed.error, c.error) << c.line;
  }
}

// The numbers follow the Windows message box: the low bits of the type choose the buttons, and the
// results are 1 for OK, 2 for Cancel, 6 for Yes and 7 for No.
TEST(AnswersTest, ButtonsExistOnlyOnTheBoxesThatHaveThem) {
  constexpr unsigned kOk = 0x00, kOkCancel = 0x01, kYesNoCancel = 0x03, kYesNo = 0x04;
  // An icon flag, which must not disturb the button lookup: 0x04 with 0x20 is 0x24 and still has
  // to offer Yes and No.
  constexpr unsigned kQuestion = 0x20;
  struct Case {
    Kind answer;
    unsigned type;
    // Empty when the box has no such button, so an answer is not bent into a neighbouring one:
    // Cancel on a yes/no box gives nothing rather than No.
    std::optional<int> button;
  };
  const std::vector<Case> cases = {
      {Kind::kYes, kYesNo | kQuestion, 6},  {Kind::kNo, kYesNo, 7},
      {Kind::kCancel, kYesNo, std::nullopt}, {Kind::kOk, kYesNo, std::nullopt},
      {Kind::kYes, kYesNoCancel, 6},        {Kind::kNo, kYesNoCancel | kQuestion, 7},
      {Kind::kCancel, kYesNoCancel, 2},     {Kind::kOk, kOkCancel, 1},
      {Kind::kCancel, kOkCancel, 2},        {Kind::kYes, kOkCancel, std::nullopt},
      {Kind::kOk, kOk, 1},                  {Kind::kNumber, kYesNo, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonFor(A(c.answer), c.type), c.button)
        << Describe(A(c.answer)) << " on type " << c.type;
  }
  // The safe button is the one that declines: Cancel where the box has it, otherwise No, and OK
  // only when it stands alone.
  EXPECT_EQ(SafeButton(kOk), 1);
  EXPECT_EQ(SafeButton(kOkCancel), 2);
  EXPECT_EQ(SafeButton(kYesNoCancel | kQuestion), 2);
  EXPECT_EQ(SafeButton(kYesNo | kQuestion), 7);
}

TEST(AnswersTest, SelectionsBecomeDistinctLinesInOrder) {
  const std::vector<std::string> names = {"O0002", "O0010", "O0042"};
  struct Case {
    const char* text;
    std::vector<int> lines;
  };
  const std::vector<Case> cases = {
      {"2,0", {0, 2}},
      {"O0042, 0", {0, 2}},
      {"o0010", {1}},
      {"all", {0, 1, 2}},
      // A second click would unmark the line again.
      {"1,O0010,1", {1}},
  };
  // Selection takes two steps: the text is parsed without knowing the list, then resolved against
  // the names in it. The ASSERT must precede the dereference, as a refused text leaves the
  // optional empty.
  for (const Case& c : cases) {
    const std::optional<Selection> selection = ParseSelection(c.text);
    ASSERT_TRUE(selection) << c.text;
    std::string error;
    EXPECT_EQ(ResolveSelection(*selection, names, error), c.lines) << c.text << ": " << error;
  }
}

// Unlike directory lines, jobs count from 1, and no list is needed to resolve them.
TEST(AnswersTest, JobsBecomeDistinctJobsInOrder) {
  struct Case {
    const char* text;
    std::vector<int> jobs;
  };
  const std::vector<Case> cases = {
      {"3, 1", {1, 3}},
      // Marking a job twice would unmark it, and its editor would not open.
      {"1,1", {1}},
      {"18,2,18,2", {2, 18}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseJobList(c.text), c.jobs) << c.text;
}

// The list has one name, so 0 is its only line and "1" is already outside.
TEST(AnswersTest, SelectionsOutsideTheListAreRefused) {
  const std::vector<std::string> names = {"O0002"};
  std::string error;
  EXPECT_FALSE(ResolveSelection(*ParseSelection("1"), names, error));
  EXPECT_EQ(error, "there is no line 1 (the list has 1)");
  EXPECT_FALSE(ResolveSelection(*ParseSelection("O0099"), names, error));
  EXPECT_EQ(error, "no program O0099 in the directory");
  // Too large for a 32-bit int, so it is refused while parsing, before any list is consulted.
  EXPECT_FALSE(ParseSelection("99999999999"));
  // Choosing all of an empty directory succeeds with no lines; it is not an error.
  EXPECT_EQ(ResolveSelection(*ParseSelection("all"), {}, error), std::vector<int>{});
}

// A key may be a name in any case or a control id in digits. Looking up by id keeps the field's
// kind: "1045" is still a check box, not plain text.
TEST(AnswersTest, FieldsAreFoundByNameOrByControlId) {
  struct Case {
    const char* key;
    int id;
    FieldKind kind;
  };
  const std::vector<Case> cases = {
      {"customer", 1020, FieldKind::kText},   {"PROGRAMMER", 1021, FieldKind::kText},
      {"unit", 1041, FieldKind::kChoice},     {"clamp-type", 1031, FieldKind::kChoice},
      {"1045", 1045, FieldKind::kCheck},      {"override", 1048, FieldKind::kCheck},
      {"from", 1050, FieldKind::kText},       {"1050", 1050, FieldKind::kText},
      {"Subject", 1052, FieldKind::kText},    {"message", 1053, FieldKind::kLines},
      {"drive", 1063, FieldKind::kChoice},    {"1099", 1099, FieldKind::kText},
  };
  for (const Case& c : cases) {
    const std::optional<FieldSpec> field = FindField(c.key);
    ASSERT_TRUE(field) << c.key;
    EXPECT_EQ(field->id, c.id) << c.key;
    EXPECT_EQ(field->kind, c.kind) << c.key;
  }
  EXPECT_FALSE(FindField("colour"));
  EXPECT_FALSE(FindField(""));
}

// Only a backslash followed by n becomes CR LF. Other backslashes stay, including one that ends
// the text with nothing after it.
TEST(AnswersTest, ABackslashNInAMessageIsALineBreak) {
  EXPECT_EQ(WithLineBreaks("AB\\nCD\\n"), "AB\r\nCD\r\n");
  EXPECT_EQ(WithLineBreaks("C:\\PARTS\\O1"), "C:\\PARTS\\O1");
  EXPECT_EQ(WithLineBreaks("\\"), "\\");
}

// The number given to FieldsOf selects the editor whose fields are searched, so a name known to
// one editor may be missing in another.
TEST(AnswersTest, EachEditorFindsItsOwnFieldsByName) {
  // hours, minutes and seconds are fields of both editors, under other ids.
  EXPECT_EQ(FindFieldIn(FieldsOf(137), "hours")->id, 1042);
  EXPECT_EQ(FindFieldIn(FieldsOf(150), "hours")->id, 1083);
  EXPECT_EQ(FindFieldIn(FieldsOf(150), "stop")->kind, FieldKind::kChoice);
  EXPECT_FALSE(FindFieldIn(FieldsOf(150), "customer"));
  EXPECT_FALSE(FindFieldIn(FieldsOf(148), "program"));
  // An id in digits is accepted within an editor's fields as well.
  EXPECT_EQ(FindFieldIn(FieldsOf(148), "1071")->id, 1071);
}

}  // namespace
}  // namespace tessaly::host
