// What a host reads after each transfer export, through the public header
// only, against the simulated controller: the outcome and its reason, and
// each program of a receive or a delete.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/dnc_config.h"
#include "e2e/script.h"
#include "platform/local_time.h"
#include "support/schedule_texts.h"
#include "support/sim_line.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

// Runs each transfer export in a scripted world and reads its outcome, reason, messages and
// programs back through the DncResult calls. ExportCases() pairs every export with its preparation
// and its summary error; ResultsTest builds a world, prepares it for the case and leaves the call
// to the test, while derived fixtures pass a controller fault into the same path. The later tests
// check the records of single programs and the kind of each message. The result calls describe the
// latest export only, so they must be read before the next one starts.
template <typename Getter>
std::string Text(Getter getter) {
  // The first call, with no buffer, asks for the length without the terminator. An index out of
  // range gives -1, which as a size makes the string constructor throw, so callers stay below the
  // count.
  std::string text(static_cast<std::size_t>(getter(nullptr, 0)), '\0');
  // The extra byte is the string's own terminator, which the getter may overwrite with another
  // zero.
  getter(text.data(), static_cast<int>(text.size()) + 1);
  return text;
}

std::string Reason() { return Text(DncResultReason); }

// The text of the last error message the export showed; empty for none.
std::string LastErrorShown() {
  // Each error replaces the one before it, so the last in display order remains; questions and
  // information are skipped.
  std::string last;
  for (int i = 0; i < DncResultMessageCount(); ++i) {
    if (DncResultMessageKind(i) != DNC_MESSAGE_ERROR) continue;
    last = Text([i](char* buf, int size) { return DncResultMessageText(i, buf, size); });
  }
  return last;
}

// One program's result copied out of the library, so that whole lists can be compared with one
// EXPECT_EQ.
struct ProgramSeen {
  std::string name;
  int outcome;
  std::string path;
  // -1 when no file was written, as for a deleted, failed or cancelled program.
  long long bytes;
  bool operator==(const ProgramSeen&) const = default;
};

// GoogleTest finds this overload by argument type and prints readable values when a comparison
// fails.
void PrintTo(const ProgramSeen& p, std::ostream* out) {
  *out << p.name << " " << p.outcome << " " << p.path << " " << p.bytes;
}

std::vector<ProgramSeen> Programs() {
  std::vector<ProgramSeen> programs;
  for (int i = 0; i < DncResultProgramCount(); ++i) {
    programs.push_back(
        {Text([i](char* buf, int size) { return DncResultProgramName(i, buf, size); }),
         DncResultProgramOutcome(i),
         Text([i](char* buf, int size) { return DncResultProgramPath(i, buf, size); }),
         DncResultProgramBytes(i)});
  }
  return programs;
}

class ResultsWorld : public test::SimWorld {
 public:
  // The options go to the simulator before anything else is set up. The body runs after the
  // directories below exist, so their paths can be configured before the port opens.
  explicit ResultsWorld(sim::Options options) : SimWorld(std::move(options)) {
    platform::InstallFixedDate(platform::LocalDate{1997, 4, 9});
    ConfigureLibrary({jobs_.path(), programs_.path(), ""});
    Open();
  }
  // The fixed date is global to the process and would otherwise carry over into later tests.
  ~ResultsWorld() { platform::InstallFixedDate(std::nullopt); }

  test_support::TempDir programs_;
  test_support::TempDir jobs_;
  test::Script script_;
};

// One transfer export: what it needs to complete (files, the controller's
// store, the answers of its dialogs), the call, and the error that sums up
// its failure.
struct ExportCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(ResultsWorld&)> prepare;
  std::function<void()> call;
  // Expected after the link's own error, such as 41 and then 36 for a send that got no answer.
  int summary;
};

void PrintTo(const ExportCase& c, std::ostream* out) { *out << c.name; }

void Click(test::Script& script, int template_id, int button) {
  script.OnOpen(template_id, [button](DncWindow* w) { DncClick(w, button); });
}

void PickFirstLine(test::Script& script) {
  script.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
}

// Built on the first call, so the instantiations below can use it during static initialization
// whatever the order. The positions matter too: RefusingControllerTest picks its cases by index.
const std::vector<ExportCase>& ExportCases() {
  static const std::vector<ExportCase> cases = {
      {"SendProgramAndSetup", [](ResultsWorld& w) { w.programs_.Write("O12", "O12\r\nG01\r\n"); },
       [] { SendProgramAndSetup("O12"); }, 36},
      {"ReceiveProgramAndSetup",
       [](ResultsWorld& w) {
         w.sim_.store.Write("programs/O0012", "O12\r\n");
         PickFirstLine(w.script_);
       },
       [] { ReceiveProgramAndSetup(); }, 34},
      {"ReceiveDirectory",
       [](ResultsWorld& w) { Click(w.script_, DNC_TEMPLATE_DIRECTORY_VIEW, DNC_IDOK); },
       [] { ReceiveDirectory(nullptr); }, 34},
      {"DeleteSingleProgramAndSetup",
       [](ResultsWorld& w) {
         w.sim_.store.Write("programs/O0012", "O12\r\n");
         // The dialog takes the bare number: 12 stands for the stored program O0012.
         w.script_.OnOpen(DNC_TEMPLATE_PROGRAM_NUMBER, [](DncWindow* window) {
           DncSetItemText(window, DNC_ID_PROGRAM_NUMBER, "12");
           DncClick(window, DNC_IDOK);
         });
         // Yes to the question that the single delete asks; the delete from a list below needs no
         // answer.
         w.script_.Answer(DNC_IDYES);
       },
       [] { DeleteSingleProgramAndSetup(); }, 35},
      {"DeleteMutiProgramsAndSetup",
       [](ResultsWorld& w) {
         w.sim_.store.Write("programs/O0012", "O12\r\n");
         PickFirstLine(w.script_);
       },
       [] { DeleteMutiProgramsAndSetup(); }, 34},
      {"SendJobSchedule",
       [](ResultsWorld& w) {
         w.jobs_.Write("J0042.SKD", test::Record("J0042"));
         // As with programs, 42 typed here selects the file J0042.SKD.
         w.script_.OnOpen(DNC_TEMPLATE_JOB_FILE, [](DncWindow* window) {
           DncSetItemText(window, DNC_ID_JOB_FILE_NUMBER, "42");
           DncClick(window, DNC_IDOK);
         });
       },
       [] { SendJobSchedule(); }, 36},
      {"ReceiveJobSchedule",
       [](ResultsWorld& w) {
         w.sim_.store.Write("schedule.dat", test::ScheduleText("J0042"));
         Click(w.script_, DNC_TEMPLATE_JOB_SCHEDULE, DNC_IDOK);
       },
       [] { ReceiveJobSchedule(); }, 34},
      {"Mail",
       [](ResultsWorld& w) {
         w.script_.OnOpen(DNC_TEMPLATE_MAIL, [](DncWindow* window) {
           // Fills every field of the composer before OK is pressed.
           for (const int id : {DNC_ID_MAIL_FROM, DNC_ID_MAIL_TO, DNC_ID_MAIL_SUBJECT,
                                DNC_ID_MAIL_MESSAGE}) {
             DncSetItemText(window, id, "X");
           }
           DncClick(window, DNC_IDOK);
         });
       },
       [] { Mail(); }, 36},
  };
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; }

class ResultsTest : public ::testing::TestWithParam<ExportCase> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can be used
  // here. The world is already open when the case prepares it.
  explicit ResultsTest(sim::Options options = {}) : world_(std::move(options)) {
    GetParam().prepare(world_);
  }
  ResultsWorld world_;
};

TEST_P(ResultsTest, CompletedWithNoReason) {
  GetParam().call();
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED) << Reason();
  EXPECT_EQ(Reason(), "");
  EXPECT_EQ(LastErrorShown(), "");
}

// Cancel pressed while the communication dialog drives the line.
TEST_P(ResultsTest, CancelDuringTheTransferIsCancelled) {
  // The click comes from an idle event, so the dialog is already open and the transfer under way
  // when Cancel arrives.
  world_.script_.OnIdle(DNC_TEMPLATE_COMM, [](DncWindow* w) { DncClick(w, DNC_IDCANCEL); });
  GetParam().call();
  EXPECT_EQ(DncResultOutcome(), DNC_CANCELLED) << Reason();
  EXPECT_EQ(Reason(), "cancelled by the user");
}

// The export still runs its dialogs, but nothing can reach a controller.
TEST_P(ResultsTest, NoPortOpenIsRefused) {
  // The world's constructor opened the port, so it has to be closed again to get this state.
  ASSERT_EQ(fCloseComm(), 1);
  world_.script_.ExpectErrors({41, GetParam().summary});  // the bid went nowhere
  GetParam().call();
  // The user sees the same two errors as with a silent controller, but the outcome tells them
  // apart: refused here, failed there.
  EXPECT_EQ(DncResultOutcome(), DNC_REFUSED);
  EXPECT_EQ(Reason(), "no port is open");
  EXPECT_TRUE(world_.sim_.FromPc().empty());
}

INSTANTIATE_TEST_SUITE_P(Exports, ResultsTest, ::testing::ValuesIn(ExportCases()), CaseName);

// A suite of its own, because the fault must be in the options before the world is built. The
// tests of ResultsTest are not repeated for it.
class SilentControllerTest : public ResultsTest {
 protected:
  SilentControllerTest() : ResultsTest(test::WithFault({sim::FaultKind::kIgnoreEnq})) {}
};

TEST_P(SilentControllerTest, FailedWithTheLastErrorAsTheReason) {
  world_.script_.ExpectErrors({41, GetParam().summary});
  GetParam().call();
  EXPECT_EQ(DncResultOutcome(), DNC_FAILED);
  // Without this check, two empty strings would satisfy the comparison below.
  EXPECT_NE(LastErrorShown(), "");
  EXPECT_EQ(Reason(), LastErrorShown());
}

INSTANTIATE_TEST_SUITE_P(Exports, SilentControllerTest, ::testing::ValuesIn(ExportCases()),
                         CaseName);

class RefusingControllerTest : public ResultsTest {
 protected:
  RefusingControllerTest() : ResultsTest(test::WithFault({sim::FaultKind::kRefuseBlock, 1})) {}
};

// The controller takes the header and answers the first data block with
// DLE EOT: the send failed with the link's message.
TEST_P(RefusingControllerTest, RefusedBlockFails) {
  world_.script_.ExpectErrors({27, GetParam().summary});
  GetParam().call();
  EXPECT_EQ(DncResultOutcome(), DNC_FAILED) << Reason();
  EXPECT_EQ(Reason(), LastErrorShown());
}

// Only the exports that send data blocks: SendProgramAndSetup, SendJobSchedule and Mail, at
// positions 0, 5 and 7. A case inserted before one of them in ExportCases() shifts these indexes.
INSTANTIATE_TEST_SUITE_P(Sends, RefusingControllerTest,
                         ::testing::ValuesIn(std::vector<ExportCase>{
                             ExportCases()[0], ExportCases()[5], ExportCases()[7]}),
                         CaseName);

// ---- The programs of a receive and a delete --------------------------------

class ProgramResultsTest : public ::testing::Test {
 protected:
  explicit ProgramResultsTest(sim::Options options = {}) : world_(std::move(options)) {
    // The programs differ only in their number and have 12 bytes each; the dialog handler then
    // selects all three lines.
    for (const char* name : {"O0001", "O0002", "O0003"}) {
      world_.sim_.store.Write(std::string("programs/") + name, std::string(name) + "\r\nG01\r\n");
    }
    world_.script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
      for (int line = 0; line < 3; ++line) DncSelectLine(w, DNC_ID_PROGRAM_LIST, line);
      DncClick(w, DNC_IDOK);
    });
  }
  // Adds no separator, because the directory's path already ends in one.
  std::string ProgramPath(const std::string& name) const { return world_.programs_.path() + name; }

  ResultsWorld world_;
};

// Exchanges: the directory, then each program followed by its setup data;
// the second program's block arrives with a wrong check character.
class SecondOfThreeBroken : public ProgramResultsTest {
 protected:
  // Counted from one, the directory is exchange 1, O0001 is 2, its setup data 3 and O0002 is 4, so
  // the fault strikes the second program itself.
  SecondOfThreeBroken()
      : ProgramResultsTest(test::WithFault({sim::FaultKind::kWrongCheck, 0, 1, 0, 4})) {}
};

TEST_F(SecondOfThreeBroken, ReceiveGivesEachProgramItsOutcomeAndTheFilesWritten) {
  world_.script_.ExpectErrors({28, 25, 34});
  ReceiveProgramAndSetup();
  // 5 + 2 + 3 + 2 = 12 bytes, with both CR LF pairs counted as they stand on disk.
  const long long bytes = static_cast<long long>(std::string("O0001\r\nG01\r\n").size());
  EXPECT_EQ(Programs(), (std::vector<ProgramSeen>{
                            {"O0001", DNC_COMPLETED, ProgramPath("O0001"), bytes},
                            {"O0002", DNC_FAILED, "", -1},
                            {"O0003", DNC_COMPLETED, ProgramPath("O0003"), bytes},
                        }));
  // One failed program makes the whole export fail, although the receive went on and completed
  // O0003.
  EXPECT_EQ(DncResultOutcome(), DNC_FAILED);
  EXPECT_EQ(world_.programs_.Read("O0003"), "O0003\r\nG01\r\n");
  EXPECT_FALSE(world_.programs_.Exists("O0002"));
}

TEST_F(ProgramResultsTest, DeleteOfThreeNamesEachWithoutAFile) {
  DeleteMutiProgramsAndSetup();
  EXPECT_EQ(Programs(), (std::vector<ProgramSeen>{
                            {"O0001", DNC_COMPLETED, "", -1},
                            {"O0002", DNC_COMPLETED, "", -1},
                            {"O0003", DNC_COMPLETED, "", -1},
                        }));
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);
}

TEST_F(ProgramResultsTest, NoToReplacingAFileCancelsThatProgramOnly) {
  // Only O0002 already exists on the PC, so the single No below answers the question about that
  // file.
  world_.programs_.Write("O0002", "MINE\r\n");
  world_.script_.Answer(DNC_IDNO);
  ReceiveProgramAndSetup();
  const std::vector<ProgramSeen> programs = Programs();
  ASSERT_EQ(programs.size(), 3u);
  EXPECT_EQ(programs[0].outcome, DNC_COMPLETED);
  EXPECT_EQ(programs[1], (ProgramSeen{"O0002", DNC_CANCELLED, "", -1}));
  EXPECT_EQ(programs[2].outcome, DNC_COMPLETED);
  EXPECT_EQ(world_.programs_.Read("O0002"), "MINE\r\n");
  // One cancelled program is enough to make the whole export cancelled, though the other two
  // completed.
  EXPECT_EQ(DncResultOutcome(), DNC_CANCELLED);
  EXPECT_EQ(DncResultMessageKind(0), DNC_MESSAGE_QUESTION);
}

TEST_F(ProgramResultsTest, TheNextExportStartsAFreshRecordAndOutOfRangeIsMinusOne) {
  ReceiveProgramAndSetup();
  ASSERT_EQ(DncResultProgramCount(), 3);
  // Valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(DncResultProgramOutcome(3), -1);
  EXPECT_EQ(DncResultProgramBytes(-1), -1);
  EXPECT_EQ(DncResultProgramName(3, nullptr, 0), -1);
  char cut[4];
  // Room for three characters and the terminator: "O0001" is cut to "O00", and the result is the 3
  // characters copied, not the full length of 5.
  EXPECT_EQ(DncResultProgramName(0, cut, sizeof cut), 3);
  EXPECT_STREQ(cut, "O00");
  world_.script_.Expect("Require MS-DOS velda.pif file.");
  EXPECT_EQ(VeldaFrom(), 1);
  // This export handles no programs, so a count of 0 shows that the three from the receive are
  // gone.
  EXPECT_EQ(DncResultProgramCount(), 0);
  EXPECT_EQ(DncResultMessageKind(0), DNC_MESSAGE_INFORMATION);
  EXPECT_EQ(DncResultMessageKind(1), -1);
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);
}

// ---- What each message is -------------------------------------------------

struct Kinds {
  // Parallel lists: codes[i] and kinds[i] belong to the same message, so both must grow together.
  std::vector<int> codes;
  std::vector<int> kinds;
  bool operator==(const Kinds&) const = default;
};

void PrintTo(const Kinds& k, std::ostream* out) {
  for (std::size_t i = 0; i < k.codes.size(); ++i) *out << k.codes[i] << "/" << k.kinds[i] << " ";
}

Kinds ShownKinds() {
  Kinds shown;
  for (int i = 0; i < DncResultMessageCount(); ++i) {
    // A message without a number gives -1 here and still has a kind of its own.
    shown.codes.push_back(DncResultMessageCode(i));
    shown.kinds.push_back(DncResultMessageKind(i));
  }
  return shown;
}

// Errors without a number (a file, the port) are errors all the same; a
// prompt to type again is not.
TEST(MessageKindsTest, FileAndPortFailuresAreErrorsWithoutANumber) {
  // There is no simulated world in this test, so no port is open at any point.
  test::Script script;
  test_support::TempDir work;
  EXPECT_EQ(DncSetWorkingDirectory(work.path().c_str()), 1);
  script.Expect("Invalid Communication Handle");
  EXPECT_EQ(fOpenComm((work.path() + "no-such-tty").c_str(), 7, 4, 0, 1), 0);
  EXPECT_EQ(ShownKinds(), (Kinds{{-1}, {DNC_MESSAGE_ERROR}}));
  EXPECT_EQ(DncResultOutcome(), DNC_FAILED);
  EXPECT_EQ(Reason(), "Invalid Communication Handle");

  script.Expect("Can not Open File: A:\\O1.NCP.\nCheck If Drive Ready.");
  RenameToVeldaii((work.path() + "missing.NC").c_str(), "O1", 0);
  // Just one message, because the record of the failed fOpenComm was cleared when this export
  // began.
  EXPECT_EQ(ShownKinds(), (Kinds{{-1}, {DNC_MESSAGE_ERROR}}));
  EXPECT_EQ(DncResultOutcome(), DNC_FAILED);

  script.OnOpen(DNC_TEMPLATE_PROGRAM_NUMBER, [](DncWindow* w) {
    DncSetItemText(w, DNC_ID_PROGRAM_NUMBER, "");
    DncClick(w, DNC_IDOK);  // "Please enter an integer ...", then nobody types
  });
  script.Expect("Please enter an integer between 0 and 9999");
  DeleteSingleProgramAndSetup();
  EXPECT_EQ(ShownKinds(), (Kinds{{-1}, {DNC_MESSAGE_INFORMATION}}));
  EXPECT_EQ(DncResultOutcome(), DNC_REFUSED);  // and no port is open
  // The session outlives this test while the temporary directory does not, so later tests must not
  // inherit its path.
  TheSession().WorkDir() = WorkingDirectory{};
}

}  // namespace
}  // namespace tessaly
