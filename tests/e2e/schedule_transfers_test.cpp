// Job schedule transfers end to end: the host's C calls against the
// simulated controller, with the bytes on the line as the oracle.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/script.h"
#include "platform/local_time.h"
#include "support/error_texts.h"
#include "support/schedule_texts.h"
#include "support/sim_line.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "support/wire_bytes.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

using test::B;
using test::Bytes;
using test::Concat;
using test::Data;
using test::Header;
using test::Record;
using test::ScheduleText;


// Fixture for the schedule tests. It inherits the simulated world, and script_ is a member
// declared after jobs_, so the automation callbacks are withdrawn before the directory object
// goes. The fixed date is set through a free function and outlives the fixture, which is why the
// destructor puts std::nullopt back.
class ScheduleTransferTest : public ::testing::Test, public test::SimWorld {
 protected:
  explicit ScheduleTransferTest(sim::Options options = {}) : SimWorld(std::move(options)) {
    platform::InstallFixedDate(platform::LocalDate{1997, 4, 9});
    Configure(0);
    Open();
  }
  ~ScheduleTransferTest() override { platform::InstallFixedDate(std::nullopt); }

  // The constructor applies communication type 0. A test that needs another type calls this again
  // before its transfer, with the same schedule directory.
  void Configure(int comm_type) { ConfigureLibrary({jobs_.path(), "", "", comm_type}); }

  // The job file chooser gets `number` and OK.
  void ChooseNumber(const char* number) {
    // The action runs inside the library call, when the chooser opens. The complaint is read
    // before the number is typed and OK clicked, so it is the text the dialog opened with. The
    // pointer is captured, not the characters, so the caller's string must last until the transfer
    // has run; the tests pass literals.
    script_.OnOpen(DNC_TEMPLATE_JOB_FILE, [this, number](DncWindow* w) {
      complaint_ = test::Script::Item(w, DNC_ID_JOB_FILE_COMPLAINT);
      DncSetItemText(w, DNC_ID_JOB_FILE_NUMBER, number);
      DncClick(w, DNC_IDOK);
    });
  }
  // The editor, once open, is read and saved.
  void SaveInEditor() {
    // editor_name_ stays empty unless this action runs, and the failure tests rely on that to show
    // that no editor opened.
    script_.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, [this](DncWindow* w) {
      editor_name_ = test::Script::Item(w, DNC_ID_SCHEDULE_FILE_NAME);
      first_line_ = test::Script::Line(w, DNC_ID_SCHEDULE_JOBS, 0);
      DncClick(w, DNC_IDOK);
    });
  }

  test_support::TempDir jobs_;
  test::Script script_;
  std::string complaint_;
  std::string editor_name_;
  std::string first_line_;
};

TEST_F(ScheduleTransferTest, SendingGoesOutAsTokensWithLineFeedsUnderTheChosenName) {
  jobs_.Write("J0042.SKD", Record("J0042", "SR12"));
  ChooseNumber("42");
  SendJobSchedule();
  const std::string text = ScheduleText("J0042", "SR12");
  // The expected bytes below hold two data blocks, the first with 512 bytes. A text of 512 bytes
  // or fewer would leave nothing for the second, so the test stops here if the helper's text
  // shrinks.
  ASSERT_GT(text.size(), 512u);
  const Bytes expected = Concat({B({0x05}), Header('S', 'J', "J0042"), Data(text.substr(0, 512)),
                                 Data(text.substr(512)), B({0x04})});
  const Bytes from_pc = sim_.FromPc();
  // The comparison covers the start of the PC's bytes, as far as the EOT of this exchange. The
  // size check comes first because an iterator past the end of a shorter log would be undefined.
  ASSERT_GE(from_pc.size(), expected.size());
  EXPECT_EQ(Bytes(from_pc.begin(), from_pc.begin() + static_cast<long>(expected.size())),
            expected);
  EXPECT_EQ(sim_.store.Read("schedules/J0042"), text);
  EXPECT_TRUE(script_.boxes.empty());
  // When sending, the chooser comes before the communication dialog; when receiving, the
  // communication dialog comes first and the editor after it.
  EXPECT_EQ(script_.opened, (std::vector<int>{DNC_TEMPLATE_JOB_FILE, DNC_TEMPLATE_COMM}));
}

TEST_F(ScheduleTransferTest, ACopiedFileCarriesItsOwnNameAsTheFirstToken) {
  // File name and SN token differ on purpose. The file name decides where the controller stores
  // the schedule, J0043, while the content still starts with SNJ0042 and a line feed, eight bytes
  // in all.
  jobs_.Write("J0043.SKD", Record("J0042"));
  ChooseNumber("43");
  SendJobSchedule();
  EXPECT_EQ(sim_.store.Read("schedules/J0043").substr(0, 8), "SNJ0042\n");
}

TEST_F(ScheduleTransferTest, CommunicationTypeTwoAsksForTheFileAndSendsNothing) {
  Configure(2);
  jobs_.Write("J0042.SKD", Record("J0042"));
  ChooseNumber("42");
  SendJobSchedule();
  EXPECT_TRUE(sim_.FromPc().empty());
  // Type 2 goes through the same two dialogs as a real send and still writes SCHEDULE.DAT in the
  // working directory; what is left out is the traffic on the line.
  EXPECT_EQ(script_.opened, (std::vector<int>{DNC_TEMPLATE_JOB_FILE, DNC_TEMPLATE_COMM}));
  EXPECT_TRUE(work_.Exists("SCHEDULE.DAT"));
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(ScheduleTransferTest, ACancelledChooserClosesWithoutTouchingTheLine) {
  jobs_.Write("J0042.SKD", Record("J0042"));
  // Cancelling here ends the operation before SCHEDULE.DAT is written and before the communication
  // dialog opens.
  script_.OnOpen(DNC_TEMPLATE_JOB_FILE, [](DncWindow* w) { DncClick(w, DNC_IDCANCEL); });
  SendJobSchedule();
  EXPECT_TRUE(sim_.FromPc().empty());
  EXPECT_EQ(script_.opened, std::vector<int>{DNC_TEMPLATE_JOB_FILE});
  EXPECT_FALSE(work_.Exists("SCHEDULE.DAT"));
}

TEST_F(ScheduleTransferTest, AMissingScheduleFileIsError30AndNothingIsSent) {
  ChooseNumber("42");
  // This merely permits the box, and must be called before the transfer because an unexpected box
  // fails the test at once. That the box really came is shown by the comparison with
  // script_.boxes.
  script_.ExpectErrors({30});
  SendJobSchedule();
  EXPECT_TRUE(sim_.FromPc().empty());
  EXPECT_EQ(script_.boxes, test::ErrorTexts({30}));
}

TEST_F(ScheduleTransferTest, ReceivingOpensTheEditorOnTheNameTheScheduleCarries) {
  sim_.store.Write("schedule.dat", ScheduleText("J0042", "SR7"));
  SaveInEditor();
  ReceiveJobSchedule();
  const Bytes request = Concat({B({0x05}), Header('R', 'J', ""), B({0x04})});
  const Bytes from_pc = sim_.FromPc();
  ASSERT_GE(from_pc.size(), request.size());
  EXPECT_EQ(Bytes(from_pc.begin(), from_pc.begin() + static_cast<long>(request.size())), request);
  EXPECT_EQ(editor_name_, "J0042");
  // The line is tab-separated with numbers right-aligned, so SR7 appears as a 7 padded to four
  // places.
  EXPECT_EQ(first_line_, "O0000\t0\t   7\t   0\tN\t00:00:00\t00:00:00\t-      -");
  // The text was built with SR7 alone, yet the saved record is expected to hold ST7 beside it.
  EXPECT_EQ(jobs_.Read("J0042.SKD"), Record("J0042", "SR7", "ST7"));
  EXPECT_TRUE(script_.boxes.empty());
  EXPECT_EQ(script_.opened, (std::vector<int>{DNC_TEMPLATE_COMM, DNC_TEMPLATE_JOB_SCHEDULE}));
}

TEST_F(ScheduleTransferTest, AShortNameIsAFileOfItsOwn) {
  // J42 and J0042 must not be taken for the same number. If they were, the library would ask to
  // overwrite J0042.SKD, and the unanswered question would fail the test.
  jobs_.Write("J0042.SKD", Record("J0042"));
  sim_.store.Write("schedule.dat", ScheduleText("J42"));
  SaveInEditor();
  ReceiveJobSchedule();
  EXPECT_TRUE(jobs_.Exists("J42.SKD"));
  EXPECT_EQ(jobs_.Read("J0042.SKD"), Record("J0042"));
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(ScheduleTransferTest, AnInvalidNameLeadsToTheChooser) {
  // J0000 brings the chooser up with a complaint, an empty name without one. The rounds depend on
  // their order: the first saves J0005.SKD, and the second then meets the overwrite question and
  // declines it.
  for (const char* name : {"J0000", ""}) {
    sim_.store.Write("schedule.dat", ScheduleText(name));
    SaveInEditor();
    ChooseNumber("5");
    if (!*name) script_.Answer(DNC_IDNO);  // J0005.SKD is there from the first round
    ReceiveJobSchedule();
    EXPECT_EQ(complaint_, *name ? "Invalid Job Schedule File Number: J0000" : "");
    EXPECT_EQ(jobs_.Read("J0005.SKD"), Record("J0005"));
  }
}

TEST_F(ScheduleTransferTest, AQuestionTheTestDidNotAnswerFailsIt) {
  jobs_.Write("J0042.SKD", Record("J0042", "SR3", "ST3"));
  sim_.store.Write("schedule.dat", ScheduleText("J0042"));
  SaveInEditor();
  // The macro catches the failure that Script reports when a question finds the answer queue
  // empty, and requires exactly one whose message contains this text.
  EXPECT_NONFATAL_FAILURE(ReceiveJobSchedule(), "a question the test did not answer");
}

TEST_F(ScheduleTransferTest, AnExistingFileIsReplacedOnlyAfterYes) {
  const std::string former = Record("J0042", "SR3", "ST3");
  jobs_.Write("J0042.SKD", former);
  sim_.store.Write("schedule.dat", ScheduleText("J0042"));
  // Answers are taken from the queue one per box, so each round queues its own before the call
  // that shows the question.
  script_.Answer(DNC_IDNO);
  SaveInEditor();
  ReceiveJobSchedule();
  EXPECT_EQ(jobs_.Read("J0042.SKD"), former);
  script_.Answer(DNC_IDYES);
  SaveInEditor();
  ReceiveJobSchedule();
  EXPECT_EQ(jobs_.Read("J0042.SKD"), Record("J0042"));
  const std::string question = "J0042.SKD: File Already Exists.\nDo You Wish To Overwrite It?";
  EXPECT_EQ(script_.boxes, (std::vector<std::string>{question, question}));
  EXPECT_EQ(script_.questions,
            (std::vector<int>{DNC_QUESTION_OVERWRITE_SCHEDULE, DNC_QUESTION_OVERWRITE_SCHEDULE}));
}

TEST_F(ScheduleTransferTest, ScheduleDatThatCannotBeCreatedIsError30) {
  LoseWorkingDirectory();
  script_.ExpectErrors({30});
  ReceiveJobSchedule();
  EXPECT_EQ(script_.boxes, test::ErrorTexts({30}));
  // Script notes a question kind for each box, including those with OK alone, so the error box
  // adds one entry too.
  EXPECT_EQ(script_.questions, std::vector<int>{DNC_QUESTION_NONE});  // it only informs
  EXPECT_TRUE(sim_.FromPc().empty());
}

TEST_F(ScheduleTransferTest, AScheduleIsReceivedWhateverTheCommunicationType) {
  Configure(2);
  sim_.store.Write("schedule.dat", ScheduleText("J0042"));
  SaveInEditor();
  ReceiveJobSchedule();
  EXPECT_EQ(jobs_.Read("J0042.SKD"), Record("J0042"));
}

// One row of the failure table. The errors stand in the order they are shown: what went wrong on
// the link first, then the summary for the operation.
struct FaultCase {
  const char* name;
  sim::Fault fault;
  bool send;
  std::vector<int> errors;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class ScheduleFaultTest : public ScheduleTransferTest,
                          public ::testing::WithParamInterface<FaultCase> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already be
  // used here to build the simulator with the row's fault.
  ScheduleFaultTest() : ScheduleTransferTest(test::WithFault(GetParam().fault)) {}
};

TEST_P(ScheduleFaultTest, EachFailureShowsItsMessagesAndOpensNoEditor) {
  // Each row gets the files for both directions, and the editor action is registered even though
  // no editor should open, so that an opening would be noticed through editor_name_.
  jobs_.Write("J0042.SKD", Record("J0042"));
  sim_.store.Write("schedule.dat", ScheduleText("J0042"));
  SaveInEditor();
  script_.ExpectErrors(GetParam().errors);
  if (GetParam().send) {
    ChooseNumber("42");
    SendJobSchedule();
  } else {
    ReceiveJobSchedule();
  }
  EXPECT_EQ(script_.boxes, test::ErrorTexts(GetParam().errors));
  EXPECT_TRUE(editor_name_.empty());
  EXPECT_EQ(jobs_.Read("J0042.SKD"), Record("J0042"));
}

// The last code in each row is the summary: 36 after a failed send, 34 after a failed reception.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScheduleFaultTest,
    ::testing::Values(FaultCase{"SendRefused", {sim::FaultKind::kRefuseBlock, 1}, true, {27, 36}},
                      FaultCase{"NeverBegins", {sim::FaultKind::kNoAnswer}, false, {43, 34}},
                      FaultCase{"EndsWithoutABlock", {sim::FaultKind::kNoBlock}, false, {25, 34}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleTransferTest, AnAnswerWithoutABlockLeavesAnEmptyScheduleDat) {
  // The old content shows that SCHEDULE.DAT is emptied for the new reception and not restored when
  // no block arrives.
  work_.Write("SCHEDULE.DAT", "old");
  sim_.store.Write("schedule.dat", "");
  script_.ExpectErrors({25, 34});
  ReceiveJobSchedule();
  EXPECT_EQ(script_.boxes, test::ErrorTexts({25, 34}));
  EXPECT_EQ(work_.Read("SCHEDULE.DAT"), "");
}

class SilentControllerTest : public ScheduleTransferTest {
 protected:
  SilentControllerTest() : ScheduleTransferTest(test::WithFault({sim::FaultKind::kNoAnswer})) {}
};

TEST_F(SilentControllerTest, CancelWhileWaitingForTheScheduleEndsWithDleEotAndNoMessage) {
  sim_.store.Write("schedule.dat", ScheduleText("J0042"));
  SaveInEditor();
  // The clock is the library's own, so the click falls three seconds into simulated time, while
  // the controller is still silent.
  script_.OnIdle(DNC_TEMPLATE_COMM, [](DncWindow* w) {
    if (platform::TheClock().NowMs() >= 3000) DncClick(w, DNC_IDCANCEL);
  });
  ReceiveJobSchedule();
  const Bytes from_pc = sim_.FromPc();
  ASSERT_GE(from_pc.size(), 2u);
  EXPECT_EQ(Bytes(from_pc.end() - 2, from_pc.end()), B({0x10, 0x04}));
  EXPECT_TRUE(script_.boxes.empty());
  EXPECT_TRUE(editor_name_.empty());
}

class ControllerLineEndsTest : public ScheduleTransferTest {
 protected:
  ControllerLineEndsTest() : ScheduleTransferTest(test::WithFault({sim::FaultKind::kCrLfLines})) {}
};

TEST_F(ControllerLineEndsTest, CrLfFromTheControllerLeavesACarriageReturnInEachToken) {
  sim_.store.Write("schedule.dat", "SNJ0042\nJN1\nSR5\n");
  SaveInEditor();
  ReceiveJobSchedule();
  // Two conversions add up. The controller sends the line feed of SNJ0042 as CR LF, and writing
  // the file turns that LF into CR LF again, which gives CR CR LF.
  EXPECT_EQ(work_.Read("SCHEDULE.DAT"), "SNJ0042\r\r\nJN1\r\r\nSR5\r\r\n");
  EXPECT_EQ(editor_name_, "J0042");
  const std::string saved = jobs_.Read("J0042.SKD");
  // Saved under its name, SN is made of the name again.
  EXPECT_EQ(saved.substr(0, 8), std::string("SNJ0042") + '\0');
  // SR5 starts at offset 30 of the record. Unlike SN it is not rebuilt on saving, so the carriage
  // return from the line is still part of the token.
  EXPECT_EQ(saved.substr(12 + 18, 5), std::string("SR5\r") + '\0');
}

}  // namespace
}  // namespace tessaly
