// The operations against a fake host: what each asks of its loops and what
// it makes of how they ended, with no line and no dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/error_table.h"
#include "link/link.h"
#include "platform/ui/run_observer.h"
#include "support/error_texts.h"
#include "support/recording_driver.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "transfer/exchange_host.h"
#include "transfer/operations.h"

namespace tessaly {
namespace {

// One loop the operation ran: which, and what it was handed.
struct LoopRun {
  char loop;  // 'S'end, 'R'eceive, 'D'elete
  int operation;
  std::string cnc_name;
  bool operator==(const LoopRun&) const = default;
};

// Stands in for the dialog. A test sets `opened`, `status`, `receive_result` and `config` before
// it calls an operation, and reads `runs` and `captions` afterwards. The loops move nothing: they
// note that they ran and leave the outcome to the preset members, which start out as success.
class FakeHost : public ExchangeHost {
 public:
  explicit FakeHost(std::string work_dir) : work_dir_(std::move(work_dir)) {}

  const CDncConfig& Config() const override { return config; }
  platform::FileSystem& Files() const override { return test_files.files; }
  const platform::TimeScale& Time() const override { return time; }
  const std::string& HostName() const override { return host_name; }
  const std::string& CncName() const override { return cnc_name_; }
  const std::string& FileName() const override { return file_name_; }
  const std::string& WorkDir() const override { return work_dir_; }
  CProgramDirectory& Directory() override { return directory_; }
  // Moves the transfer out, so `opened` serves one operation and must be filled again before
  // another takes it.
  Transfer TakeOpened() override { return std::move(opened); }
  void ShowCaption(int index) override { captions.push_back(index); }
  // Keeps the names, so that CncName() and FileName() give back what the operation showed last.
  void ShowNames(const Transfer& transfer) override {
    cnc_name_ = transfer.cnc_name;
    file_name_ = transfer.file_name;
  }
  void RunSendLoop(Transfer& transfer) override { Ran('S', transfer); }
  int RunReceiveLoop(Transfer& transfer) override {
    Ran('R', transfer);
    return receive_result;
  }
  void RunDeleteLoop(Transfer& transfer) override { Ran('D', transfer); }
  // The same preset status follows every loop, whichever ran.
  LinkStatus ExchangeStatus() const override { return status; }
  // RepeatDone() counts down from `count`: after BeginRepeat(2), Repeating() holds until
  // RepeatDone() has been called twice.
  void BeginRepeat(int count) override { repeat_ = count; }
  bool Repeating() const override { return repeat_ > 0; }
  void RepeatDone() override { --repeat_; }

  CDncConfig config;
  // Files are no part of the host's state: a const host still hands them out.
  mutable test::TestFiles test_files;
  const platform::TimeScale time;
  std::string host_name;
  Transfer opened;
  LinkStatus status = LinkStatus::kDone;
  int receive_result = kReceived;
  std::vector<int> captions;
  std::vector<LoopRun> runs;

 private:
  // Notes the run and drops the transfer's file, so the operation gets the transfer back without
  // one.
  void Ran(char loop, Transfer& transfer) {
    runs.push_back({loop, transfer.operation, transfer.cnc_name});
    transfer.file.reset();
  }

  std::string cnc_name_;
  std::string file_name_;
  std::string work_dir_;
  CProgramDirectory directory_;
  int repeat_ = 0;
};

// Collects the program ends reported while it lives. It registers its own address, so the
// destructor must take it back before the object is gone.
class ProgramEnds : public ui::RunObserver {
 public:
  ProgramEnds() { ui::AddRunObserver(this); }
  ~ProgramEnds() override { ui::RemoveRunObserver(this); }
  void OnMessageShown(int, std::string_view, unsigned) override {}
  void OnProgramEnded(const ui::ProgramEnd& end) override { ends.push_back(end); }
  std::vector<ui::ProgramEnd> ends;
};

class OperationsTest : public ::testing::Test {
 protected:
  test_support::TempDir work_;
  // Declared after `work_`, whose path it is built from: members are initialized in the order of
  // their declaration.
  FakeHost host_{work_.path()};
  test::RecordingDriver messages_;
};

TEST_F(OperationsTest, DeletingOneProgramTellsHowItsExchangeEnded) {
  const struct {
    const char* name;
    LinkStatus status;
    ProgramOutcome outcome;
  } cases[] = {
      {"done", LinkStatus::kDone, ProgramOutcome::kCompleted},
      {"failed", LinkStatus::kFailed, ProgramOutcome::kFailed},
      {"cancelled", LinkStatus::kCancelled, ProgramOutcome::kCancelled},
  };
  for (const auto& c : cases) {
    // A new host for each case, since `runs` and `captions` only grow.
    FakeHost host(work_.path());
    host.opened.cnc_name = "O0042";
    host.status = c.status;
    // Must exist before the operation runs, or the end it reports would go unheard.
    ProgramEnds observer;
    DeleteSingleProgram(host);
    EXPECT_EQ(host.captions, std::vector<int>{kCaptionDeletingPartProgram});
    EXPECT_EQ(host.runs, (std::vector<LoopRun>{{'D', kOpPartProgram, "O0042"}}));
    ASSERT_EQ(observer.ends.size(), 1u) << c.name;
    EXPECT_EQ(observer.ends[0].name, "O0042");
    EXPECT_EQ(observer.ends[0].outcome, c.outcome) << c.name;
    EXPECT_TRUE(observer.ends[0].path.empty());
  }
  // Checked once after all three cases: even the failed deletion reports through the observer
  // alone and shows no message.
  EXPECT_TRUE(messages_.Messages().empty());
}

// A failed receive shows error 34, while a cancelled one stays silent. In both cases the loop has
// run exactly once, so the result it returned is what makes the difference.
TEST_F(OperationsTest, AJobScheduleNotReceivedSaysSoUnlessCancelled) {
  const struct {
    int result;
    std::vector<int> errors;
  } cases[] = {
      {kReceiveFailed, {34}},
      {kReceiveCancelled, {}},
  };
  for (const auto& c : cases) {
    FakeHost host(work_.path());
    host.receive_result = c.result;
    // The recorder belongs to the fixture and outlives each case's host, so the messages of the
    // case before are cleared.
    messages_.Clear();
    ReceiveJobScheduleData(host);
    EXPECT_EQ(host.runs, (std::vector<LoopRun>{{'R', kOpJobSchedule, ""}}));
    EXPECT_EQ(messages_.Texts(), test::ErrorTexts(c.errors)) << c.result;
  }
}

TEST_F(OperationsTest, MailWithoutItsFileTouchesNoLoop) {
  SendMailFile(host_);
  EXPECT_TRUE(host_.runs.empty());
  EXPECT_EQ(messages_.Texts(), test::ErrorTexts({30}));
  // The same host is used again with nothing changed but this file in its work directory, so the
  // file alone decides between error 30 and a send.
  work_.Write("MAIL.DAT", "HELLO\r\n");
  messages_.Clear();
  SendMailFile(host_);
  EXPECT_EQ(host_.runs, (std::vector<LoopRun>{{'S', kOpMail, ""}}));
  EXPECT_TRUE(messages_.Messages().empty());
}

// Communication types 2 to 6 move no part programs: the host's
// configuration, not the library's, says so.
TEST_F(OperationsTest, ProgramsStayPutUnderACommunicationTypeThatMovesNone) {
  test_support::TempDir programs;
  programs.Write("O0042.NC", "O0042\r\n");
  // Type 0 is the counterpart: with the same program and the same host settings it does run the
  // loops, so the empty list under type 5 comes from the type.
  for (const int comm_type : {0, 5}) {
    FakeHost host(work_.path());
    host.config.SetupConfig("", programs.path(), "NC", 1, 0, comm_type, 0);
    host.host_name = "O0042";
    host.status = LinkStatus::kFailed;
    SendProgramAndSetupData(host);
    const std::vector<LoopRun> sent = {{'S', kOpPartProgram, "O0042"}};
    EXPECT_EQ(host.runs, comm_type == 0 ? sent : std::vector<LoopRun>{}) << comm_type;
    // Forgets the send, so that the next comparison sees the receive alone.
    host.runs.clear();
    // With the directory not received, the operation must stop after that one loop and ask for no
    // program.
    host.receive_result = kReceiveFailed;
    ReceiveProgramsAndSetupData(host);
    const std::vector<LoopRun> listed = {{'R', kOpDirectory, ""}};
    EXPECT_EQ(host.runs, comm_type == 0 ? listed : std::vector<LoopRun>{}) << comm_type;
  }
}

}  // namespace
}  // namespace tessaly
