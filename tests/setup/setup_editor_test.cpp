// The setup editor as a host operates it: through the automation interface
// of the public header, with the files it leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "setup/setup_editor.h"
#include "setup_fixture.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly::setup_test {
namespace {

// One run of the editor: answers for the message boxes, what to do once
// the dialog has opened, and what was seen.
struct Session {
  Session(std::vector<int> answers_in_order, std::function<void(DncWindow*)> act)
      : answers(std::move(answers_in_order)), on_open(std::move(act)) {}
  // Used up from the front, one answer for one box. Once the list is empty a box gets DNC_IDOK, so
  // tests list answers just where another button matters.
  std::vector<int> answers;
  std::function<void(DncWindow*)> on_open;
  std::vector<std::string> boxes;
  // Stays false when the run ends at a message box, before there is a dialog.
  bool opened = false;
};

// The context is the Session that Run registered. The text is noted before an answer is looked up,
// so an unplanned box still shows up in `boxes` and fails the tests that compare that list.
int AnswerBox(void* context, const char* text, unsigned /*type*/) {
  auto* session = static_cast<Session*>(context);
  session->boxes.emplace_back(text);
  if (session->answers.empty()) return DNC_IDOK;
  const int answer = session->answers.front();
  session->answers.erase(session->answers.begin());
  return answer;
}

// Acts on event 0 alone; without that condition the actions, clicks included, would run again for
// a later event.
void OperateDialog(void* context, DncWindow* window, int event) {
  auto* session = static_cast<Session*>(context);
  if (event != 0) return;
  session->opened = true;
  if (session->on_open) session->on_open(window);
}

std::string Text(DncWindow* window, int id) {
  char buffer[256];
  return DncItemText(window, id, buffer, sizeof buffer) >= 0 ? buffer : "<none>";
}

// The program name is part of the text, so a test that compares it has to run with O1234, the
// default of Run and RunNew.
const std::string kNoSetupFile =
    "No Setup File for Part Program: O1234.\nDo you want to make a new one?";

class SetupEditorTest : public SetupFixture {
 protected:
  // The hooks hold the address of a Session on a test's stack. Run clears them too, but not if an
  // exception leaves it early.
  void TearDown() override {
    DncSetAutomation(nullptr, nullptr, nullptr, nullptr);
    SetupFixture::TearDown();
  }

  // The hooks are set just for the length of RunEditSetup. The call returns after the editor has
  // ended, so `boxes`, `opened` and the files can be checked right after it.
  void Run(Session& session, const std::string& program = "O1234") {
    DncSetAutomation(AnswerBox, OperateDialog, nullptr, &session);
    RunEditSetup(files_, config_, program);
    DncSetAutomation(nullptr, nullptr, nullptr, nullptr);
  }

  // A new program, answered Yes: `act` runs on the opened dialog.
  std::vector<std::string> RunNew(std::function<void(DncWindow*)> act,
                                  const std::string& program = "O1234") {
    // The one Yes is meant for the question about the missing setup file. With a .SET file already
    // there it could answer another box, so a loop that saves under one program name removes the
    // setup files first.
    Session session{{DNC_IDYES}, std::move(act)};
    Run(session, program);
    return session.boxes;
  }

  Bytes Program(const std::string& name) const { return programs_.Read(name); }
};

TEST_F(SetupEditorTest, NewProgramShowsTheDefaultsAndSavesThemAtOnce) {
  // Filled in the order title, 24 item texts, 4 check marks; the expected list depends on that
  // order.
  std::vector<std::string> shown;
  const auto boxes = RunNew([&](DncWindow* w) {
    char title[64];
    DncWindowTitle(w, title, sizeof title);
    shown.push_back(std::to_string(DncWindowTemplate(w)) + " " + title);
    for (const int id : {DNC_ID_SETUP_PROGRAM, DNC_ID_SETUP_CUSTOMER, DNC_ID_SETUP_PART, DNC_ID_SETUP_PROGRAMMER, DNC_ID_SETUP_DUE_DATE, DNC_ID_SETUP_NEXT_OPERATION, DNC_ID_SETUP_CLAMP_1, DNC_ID_SETUP_CLAMP_2, DNC_ID_SETUP_CLAMP_3, DNC_ID_SETUP_CLAMP_4, DNC_ID_SETUP_CLAMP_TYPE, DNC_ID_SETUP_SIZE_X,
                         DNC_ID_SETUP_SIZE_Y, DNC_ID_SETUP_THICKNESS, DNC_ID_SETUP_MATERIAL, DNC_ID_SETUP_COMMENTS, DNC_ID_SETUP_REQUIRED_PARTS, DNC_ID_SETUP_PARTS_PER_SHEET, DNC_ID_SETUP_REQUIRED_SHEETS, DNC_ID_SETUP_MULTI_PART, DNC_ID_SETUP_UNIT, DNC_ID_SETUP_HOURS, DNC_ID_SETUP_MINUTES, DNC_ID_SETUP_SECONDS}) {
      shown.push_back(Text(w, id));
    }
    for (const int id : {DNC_ID_SETUP_BLOCK_DELETE, DNC_ID_SETUP_OPTIONAL_STOP, DNC_ID_SETUP_REPOSITION, DNC_ID_SETUP_OVERRIDE}) shown.push_back(std::to_string(DncIsChecked(w, id)));
    DncClick(w, DNC_IDOK);
  });
  const std::string zero = "0.000     ";
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "137 Edit Setup File", "O1234", "", "", "", "00/00/00", "", zero, zero,
                       zero, zero, "Light", zero, zero, zero, "", "", "0", "0", "0", "None",
                       "Inch", "0", "0", "0", "0", "0", "1", "1"}));
  EXPECT_EQ(boxes, std::vector<std::string>{kNoSetupFile});
  EXPECT_EQ(Program("O1234.SET"), DefaultSetRecord());
  EXPECT_EQ(Program("O1234.GMT").size(), 696u);
  EXPECT_EQ(At(Program("O1234.GMT"), gmt::kMachine, 8), Padded("VOLK357", 8));
}

TEST_F(SetupEditorTest, ListsAndInputLimitsAreThoseOfTheDialog) {
  std::vector<std::string> seen;
  RunNew([&](DncWindow* w) {
    for (const int id : {DNC_ID_SETUP_CLAMP_TYPE, DNC_ID_SETUP_MULTI_PART, DNC_ID_SETUP_UNIT}) {
      std::string items;
      for (int i = 0; i < DncItemCount(w, id); ++i) {
        char line[32];
        DncItemLine(w, id, i, line, sizeof line);
        items += std::string(line) + "|";
      }
      seen.push_back(items);
    }
    // 120 characters are more than the largest limit expected, 81, so the number DncSetItemText
    // returns is the item's limit and not the length of the text: a customer name stops at 31.
    const std::string long_text(120, '7');
    for (const int id : {DNC_ID_SETUP_CUSTOMER, DNC_ID_SETUP_PART, DNC_ID_SETUP_PROGRAMMER, DNC_ID_SETUP_DUE_DATE, DNC_ID_SETUP_NEXT_OPERATION, DNC_ID_SETUP_CLAMP_1, DNC_ID_SETUP_CLAMP_2, DNC_ID_SETUP_CLAMP_3, DNC_ID_SETUP_CLAMP_4, DNC_ID_SETUP_SIZE_X, DNC_ID_SETUP_SIZE_Y, DNC_ID_SETUP_THICKNESS,
                         DNC_ID_SETUP_MATERIAL, DNC_ID_SETUP_COMMENTS}) {
      seen.push_back(std::to_string(id) + ":" + std::to_string(DncSetItemText(w, id, long_text.c_str())));
    }
    DncClick(w, DNC_IDCANCEL);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Light|Heavy|", "None|First|Others|All|Fourth|", "Inch|Metric|", "1020:31",
                      "1022:31", "1021:31", "1025:10", "1026:2", "1027:10", "1028:10", "1029:10",
                      "1030:10", "1032:10", "1033:10", "1034:10", "1035:21", "1036:81"}));
  // Yes to a new setup file followed by Cancel leaves the directory empty: the files are made at
  // Save, not at the question.
  EXPECT_TRUE(ProgramFiles().empty());
}

TEST_F(SetupEditorTest, UnknownClampTypeShowsHeavyAndUnknownUnitMetric) {
  Bytes record = DefaultSetRecord();
  PutText(record, set::kMultiPart, "7");
  // Two characters cover two fields: Q lands in the unit and X in the clamp type behind it. Saving
  // replaces them by M and H, the choices shown, while the 7 in front survives.
  PutText(record, set::kUnit, "QX");
  programs_.Write("O1234.SET", record);
  std::vector<std::string> shown;
  Session session{{}, [&](DncWindow* w) {
                    shown = {Text(w, DNC_ID_SETUP_CLAMP_TYPE), Text(w, DNC_ID_SETUP_UNIT), Text(w, DNC_ID_SETUP_MULTI_PART)};
                    DncClick(w, DNC_IDOK);
                  }};
  Run(session);
  EXPECT_EQ(shown, (std::vector<std::string>{"Heavy", "Metric", ""}));
  // The multi-part setting that no item shows is stored back unchanged.
  EXPECT_EQ(At(Program("O1234.SET"), set::kMultiPart, 7), "70011MH");
}

TEST_F(SetupEditorTest, TypedValuesAreStoredAndShownAgain) {
  RunNew([](DncWindow* w) {
    // Decimals beyond the third are cut, not rounded: 12.3456 is stored as 12345 thousandths,
    // where rounding would give 12346.
    DncSetItemText(w, DNC_ID_SETUP_SIZE_X, "12.3456");
    DncSetItemText(w, DNC_ID_SETUP_CLAMP_1, "-2.3");
    DncSetItemText(w, DNC_ID_SETUP_REQUIRED_SHEETS, "15");
    DncSetItemText(w, DNC_ID_SETUP_CUSTOMER, "ACME");
    DncSetItemText(w, DNC_ID_SETUP_DUE_DATE, "");
    DncSetItemText(w, DNC_ID_SETUP_HOURS, "1");
    DncSetItemText(w, DNC_ID_SETUP_MINUTES, "2");
    DncSetItemText(w, DNC_ID_SETUP_SECONDS, "3");
    DncSelectLine(w, DNC_ID_SETUP_MULTI_PART, 4);
    DncSelectLine(w, DNC_ID_SETUP_UNIT, 1);
    DncSelectLine(w, DNC_ID_SETUP_CLAMP_TYPE, 1);
    // A click reverses the box: block delete goes from 0 to 1, reposition from 1 to 0. With the
    // untouched optional stop 0 and override 1 this makes the 1001 inside "41001MH".
    DncClick(w, DNC_ID_SETUP_BLOCK_DELETE);
    DncClick(w, DNC_ID_SETUP_REPOSITION);
    DncClick(w, DNC_IDOK);
  });
  const Bytes saved = Program("O1234.SET");
  EXPECT_EQ(Int32At(saved, set::kSizeX), 12345);
  EXPECT_EQ(Int32At(saved, set::kClamp1), -2300);
  EXPECT_EQ(Int32At(saved, set::kRequiredSheets), 15);
  // Hours, minutes and seconds are held as one number: 3600 + 120 + 3.
  EXPECT_EQ(Int32At(saved, set::kTime), 3723);
  EXPECT_EQ(At(saved, set::kCustomer, 32), Padded("ACME", 32));
  EXPECT_EQ(At(saved, set::kDueDate, 10), Padded("00/00/00", 10));
  EXPECT_EQ(At(saved, set::kMultiPart, 7), "41001MH");

  std::vector<std::string> shown;
  // No answer is needed, since the first save left a setup file to load. Cancel keeps this run to
  // reading back.
  Session again{{}, [&](DncWindow* w) {
                  shown = {Text(w, DNC_ID_SETUP_SIZE_X), Text(w, DNC_ID_SETUP_CLAMP_1), Text(w, DNC_ID_SETUP_REQUIRED_SHEETS), Text(w, DNC_ID_SETUP_MINUTES),
                           Text(w, DNC_ID_SETUP_MULTI_PART)};
                  DncClick(w, DNC_IDCANCEL);
                }};
  Run(again);
  EXPECT_EQ(shown, (std::vector<std::string>{"12.345    ", "-2.300    ", "15", "2", "Fourth"}));
}

TEST_F(SetupEditorTest, FailedCheckShowsItsMessageAndWritesNothing) {
  // Each row puts one bad text into one item. Hours are held to the same 0 to 59 as minutes, and
  // trailing letters or an empty text are refused, not read as far as they go.
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {DNC_ID_SETUP_MINUTES, "75", "Please enter an integer between 0 and 59."},
      {DNC_ID_SETUP_HOURS, "-1", "Please enter an integer between 0 and 59."},
      {DNC_ID_SETUP_SECONDS, "x", "Please enter an integer."},
      {DNC_ID_SETUP_REQUIRED_PARTS, "12abc", "Please enter an integer."},
      {DNC_ID_SETUP_PARTS_PER_SHEET, "", "Please enter an integer."},
  };
  programs_.Write("O1234.NCP", "O1234\r\nG00\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto boxes = RunNew([&](DncWindow* w) {
      // A comment is typed too, because it would change the .NCP file if the check came after the
      // commenting.
      DncSetItemText(w, DNC_ID_SETUP_COMMENTS, "ABC");
      DncSetItemText(w, c.id, c.text);
      DncClick(w, DNC_IDOK);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{kNoSetupFile, c.message}));
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"O1234.NCP"});
    EXPECT_EQ(Program("O1234.NCP"), "O1234\r\nG00\r\n");
  }
}

TEST_F(SetupEditorTest, LoadedTextLongerThanItsFieldFailsTheCheck) {
  Bytes record = DefaultSetRecord();
  // 32 characters fill the record's field, one more than can be typed into the item. Loading does
  // not shorten them, so the check at Save is what catches it.
  PutText(record, set::kCustomer, std::string(32, 'C'));
  programs_.Write("O1234.SET", record);
  Session session{{}, [](DncWindow* w) { DncClick(w, DNC_IDOK); }};
  Run(session);
  EXPECT_EQ(session.boxes, std::vector<std::string>{"Please enter no more than 31 characters."});
  EXPECT_EQ(Program("O1234.SET"), record);
  // No .GMT file appears beside the old record: the check comes before both writes.
  EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"O1234.SET"});
}

TEST_F(SetupEditorTest, CommentLineGoesIntoThePartProgram) {
  const struct {
    const char* program;
    Bytes before;
    // The first line alone decides the place: one starting with O or o stays on top and the
    // comment follows, while a leading % or an empty file puts the comment first. The program is
    // rewritten as text, so a bare line feed becomes \r\n, the comment's own ending comes out as
    // \r\r\n, and what follows a \x1A is dropped. In O6 the first line has no end, so the comment
    // is joined to it.
    Bytes after;
  } cases[] = {
      {"O1", "O1234\r\nG00 X1\r\nM30\r\n", "O1234\r\n(ABC)\r\r\nG00 X1\r\nM30\r\n"},
      {"O2", "%\r\nO1234\r\n", "(ABC)\r\r\n%\r\nO1234\r\n"},
      {"O3", "o12\nG01\n", "o12\r\n(ABC)\r\r\nG01\r\n"},
      {"O4", "", "(ABC)\r\r\n"},
      {"O5", "O5\r\nA\x1A" "B\r\n", "O5\r\n(ABC)\r\r\nA"},
      {"O6", "O6", "O6(ABC)\r\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    programs_.Write(std::string(c.program) + ".NCP", c.before);
    RunNew([](DncWindow* w) {
      DncSetItemText(w, DNC_ID_SETUP_COMMENTS, "ABC");
      DncClick(w, DNC_IDOK);
    }, c.program);
    EXPECT_EQ(Program(std::string(c.program) + ".NCP"), c.after);
    EXPECT_EQ(At(Program(std::string(c.program) + ".SET"), set::kComments, 4), Padded("ABC", 4));
  }
  // Six programs with their .NCP, .SET and .GMT files make 18.
  EXPECT_EQ(ProgramFiles().size(), 18u);  // no copy left behind
}

// The comment must stay a comment: what would close it, open another or
// start a line of its own becomes a space in the program, while the setup
// record keeps the text as typed.
TEST_F(SetupEditorTest, CommentCannotPutCommandsIntoThePartProgram) {
  // Characters are replaced one for one, so the spaces can be counted: in "Y-99. (\rM98" the
  // space, the bracket and the return give the three spaces before M98.
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {
      {"OK) G00 X-99. Y-99. (\rM98 P9999", "OK  G00 X-99. Y-99.   M98 P9999"},
      {"A\nM30\r\n(B)", "A M30   B "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    programs_.Write("O1234.NCP", "O1234\r\nG00 X1\r\n");
    std::filesystem::remove(programs_.path() + "O1234.SET");
    std::filesystem::remove(programs_.path() + "O1234.GMT");
    RunNew([&](DncWindow* w) {
      DncSetItemText(w, DNC_ID_SETUP_COMMENTS, c.typed);
      DncClick(w, DNC_IDOK);
    });
    EXPECT_EQ(Program("O1234.NCP"), std::string("O1234\r\n(") + c.written + ")\r\r\nG00 X1\r\n");
    EXPECT_EQ(At(Program("O1234.SET"), set::kComments, std::strlen(c.typed)), c.typed);
  }
}

TEST_F(SetupEditorTest, EverySaveWithACommentAddsOneLine) {
  programs_.Write("O1234.NCP", "O1234\r\nG00\r\n");
  RunNew([](DncWindow* w) {
    DncSetItemText(w, DNC_ID_SETUP_COMMENTS, "ABC");
    DncClick(w, DNC_IDOK);
  });
  std::string comment_shown;
  // Nothing is typed in the second run: the comment loaded from the .SET file is enough to have
  // another line written.
  Session again{{}, [&](DncWindow* w) {
                  comment_shown = Text(w, DNC_ID_SETUP_COMMENTS);
                  DncClick(w, DNC_IDOK);
                }};
  Run(again);
  EXPECT_EQ(comment_shown, "ABC");
  EXPECT_EQ(Program("O1234.NCP"), "O1234\r\n(ABC)\r\r\n(ABC)\r\r\nG00\r\n");
}

TEST_F(SetupEditorTest, EmptyCommentLeavesThePartProgramUntouched) {
  // Bare line feeds would betray a rewrite, which turns them into \r\n as in case O3 above, even
  // if no comment were added.
  programs_.Write("O1234.NCP", "O1234\nG00\n");
  programs_.Write("O1234.SET", DefaultSetRecord());
  // Age makes the first file older than the second, so a program file written again would lose the
  // time taken below.
  Age("O1234.NCP", "O1234.SET");
  const auto stamp = ModifiedTime("O1234.NCP");
  Session session{{}, [](DncWindow* w) {
                    DncSetItemText(w, DNC_ID_SETUP_REQUIRED_SHEETS, "3");
                    DncClick(w, DNC_IDOK);
                  }};
  Run(session);
  EXPECT_EQ(Int32At(Program("O1234.SET"), set::kRequiredSheets), 3);
  EXPECT_EQ(Program("O1234.NCP"), "O1234\nG00\n");
  EXPECT_EQ(ModifiedTime("O1234.NCP"), stamp);
}

TEST_F(SetupEditorTest, FailureWhileCommentingKeepsThePartProgramAsItWas) {
  const struct {
    const char* name;
    platform::FileCall call;
    int nth;  // counted from the click on Save
    std::vector<std::string> boxes;
  } cases[] = {
      // The ninth character read is the first of the second line.
      {"read error", platform::FileCall::kRead, 9, {kNoSetupFile, "Can not Read File"}},
      // Writes 1 to 3 save the setup files; the fifth is the comment line.
      {"write error", platform::FileCall::kWrite, 5, {kNoSetupFile}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(programs_.path() + "O1234.SET");
    std::filesystem::remove(programs_.path() + "O1234.GMT");
    programs_.Write("O1234.NCP", "O1234\r\nG00\r\nM30\r\n");
    const auto boxes = RunNew([&](DncWindow* w) {
      DncSetItemText(w, DNC_ID_SETUP_COMMENTS, "ABC");
      // Armed after the items are filled and directly before the click, so that the file calls of
      // loading do not count towards `nth`.
      files_.FailCall(c.call, c.nth);
      DncClick(w, DNC_IDOK);
    });
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(Program("O1234.NCP"), "O1234\r\nG00\r\nM30\r\n");
    // The setup files are there in both cases, since they are saved before the commenting begins.
    // The exact list also shows that no unfinished copy of the program remains.
    EXPECT_EQ(ProgramFiles(), (std::vector<std::string>{"O1234.GMT", "O1234.NCP", "O1234.SET"}));
  }
}

TEST_F(SetupEditorTest, SavingWhatWasShownKeepsEveryLength) {
  Bytes record = DefaultSetRecord();
  // Thousandths that are awkward in binary: 1.005 * 1000 in double falls just below 1005, and
  // cutting that would store 1004. Saving an untouched dialog must not wear the lengths down this
  // way.
  const std::int32_t clamps[] = {1001, 1005, 2003, -1234};
  for (std::size_t i = 0; i < 4; ++i) Put32(record, set::kClamp1 + 4 * i, clamps[i]);
  Put32(record, set::kSizeX, 95999);
  Put32(record, set::kSizeY, 4001);
  Put32(record, set::kThickness, 59);
  programs_.Write("O1234.SET", record);
  Session session{{}, [](DncWindow* w) { DncClick(w, DNC_IDOK); }};
  Run(session);
  EXPECT_TRUE(session.boxes.empty());
  const Bytes saved = Program("O1234.SET");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Int32At(saved, set::kClamp1 + 4 * i), clamps[i]);
  EXPECT_EQ(Int32At(saved, set::kSizeX), 95999);
  EXPECT_EQ(Int32At(saved, set::kSizeY), 4001);
  EXPECT_EQ(Int32At(saved, set::kThickness), 59);
}

TEST_F(SetupEditorTest, ClosingWithoutSaveWritesNothing) {
  const Bytes gmt_file(696, '\0');
  // In the third row the No answers the question about the newer .GMT file and lets the dialog
  // open, where Cancel ends it; the first two rows end at the question itself.
  const struct {
    const char* name;
    bool with_files;
    int answer;
    bool opens;
  } cases[] = {
      {"no to a new setup file", false, DNC_IDNO, false},
      {"cancel to the newer .GMT file", true, DNC_IDCANCEL, false},
      {"cancel button", true, DNC_IDNO, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(programs_.path() + "O1234.SET");
    std::filesystem::remove(programs_.path() + "O1234.GMT");
    if (c.with_files) {
      programs_.Write("O1234.SET", DefaultSetRecord());
      programs_.Write("O1234.GMT", gmt_file);
      Age("O1234.SET", "O1234.GMT");
    }
    const auto before = ProgramFiles();
    Session session{{c.answer}, [](DncWindow* w) {
                      DncSetItemText(w, DNC_ID_SETUP_CUSTOMER, "CHANGED");
                      DncClick(w, DNC_IDCANCEL);
                    }};
    Run(session);
    EXPECT_EQ(session.opened, c.opens);
    // The one box is the question at the start; cancelling the dialog after a change adds no
    // further one.
    EXPECT_EQ(session.boxes.size(), 1u);
    EXPECT_EQ(ProgramFiles(), before);
    if (c.with_files) {
      EXPECT_EQ(Program("O1234.SET"), DefaultSetRecord());
      EXPECT_EQ(Program("O1234.GMT"), gmt_file);
    }
  }
}

TEST_F(SetupEditorTest, LongProgramNameIsKeptWhole) {
  std::string shown;
  RunNew([&](DncWindow* w) {
    shown = Text(w, DNC_ID_SETUP_PROGRAM);
    DncClick(w, DNC_IDOK);
  }, "O123456789012345");
  // Sixteen characters, twice the eight of a DOS file name, must reach the dialog and both file
  // names uncut.
  EXPECT_EQ(shown, "O123456789012345");
  EXPECT_EQ(ProgramFiles(),
            (std::vector<std::string>{"O123456789012345.GMT", "O123456789012345.SET"}));
}

}  // namespace
}  // namespace tessaly::setup_test
