// The bytes a transfer has moved, as a driver that follows every change of
// the communication dialog reads them: rising block by block, each step's
// last count its file's size, and the last one kept after the export.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/script.h"
#include "setup/setup_data.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

using Counts = std::vector<long long>;

// The counts of a receive in the simulator's blocks of 256 bytes, up to `end`.
Counts InBlocks(long long end) {
  Counts counts{0};
  for (long long at = 256; at < end; at += 256) counts.push_back(at);
  counts.push_back(end);
  return counts;
}

class TransferBytesTest : public ::testing::Test, public test::SimWorld {
 protected:
  TransferBytesTest() {
    ConfigureLibrary({"", programs_.path(), ""});
    Open();
    EXPECT_EQ(DncSetIdleEvents(0, 0), 1);
    script_.OnOpen(DNC_TEMPLATE_COMM, [this](DncWindow* w) { Note(w); });
    script_.OnChange(DNC_TEMPLATE_COMM, [this](DncWindow* w) { Note(w); });
    script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
      DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
      DncClick(w, DNC_IDOK);
    });
  }
  ~TransferBytesTest() override { DncSetIdleEvents(10, DNC_NO_CHANGE_EVENTS); }

  // The count at each event, by the step the dialog showed, each value once.
  void Note(DncWindow* window) {
    const std::string step = test::Script::Item(window, DNC_ID_COMM_CAPTION);
    Counts& counts = counts_[step];
    const long long bytes = DncTransferBytes();
    if (counts.empty() || counts.back() != bytes) counts.push_back(bytes);
  }

  static long long SizeOf(const test_support::TempDir& dir, const std::string& name) {
    return static_cast<long long>(dir.Read(name).size());
  }

  test_support::TempDir programs_;
  test::Script script_;
  std::map<std::string, Counts> counts_;
};

TEST_F(TransferBytesTest, ASendCountsTheFileBlockByBlockWithoutTheNumberSentBeforeIt) {
  programs_.Write("O12", std::string(1100, 'G'));  // no number: "O12" goes first
  CSetupData setup(TheSession().Files(), TheSession().Config());
  setup.SetProgram("O12");
  setup.Save(CSetupData::kFromRecord);
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  ASSERT_EQ(DncResultOutcome(), DNC_COMPLETED);

  // The first block carries the number and 509 bytes of the file.
  EXPECT_EQ(counts_["SENDING PART PROGRAM"], (Counts{0, 509, 1021, 1100}));
  // SETUP.DAT is read in text mode: its count is the file's, CR LF and all.
  const long long setup_size = SizeOf(work_, "SETUP.DAT");
  ASSERT_GT(setup_size, 0);
  EXPECT_EQ(counts_["SENDING SETUP DATA"], (Counts{0, setup_size}));
  EXPECT_EQ(DncTransferBytes(), setup_size);
}

TEST_F(TransferBytesTest, AReceiveCountsWhatIsWrittenStepByStep) {
  sim_.store.Write("programs/O0003", std::string(1900, 'z'));
  sim_.store.Write("setup/S0003", "O0003\n5\n");
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  ASSERT_EQ(DncResultOutcome(), DNC_COMPLETED);

  const Counts& directory = counts_["RECEIVING CNC PART PROGRAM DIRECTORY"];
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), SizeOf(work_, "CNCDIR.DAT"));
  EXPECT_EQ(counts_["RECEIVING PART PROGRAM"], InBlocks(1900));
  EXPECT_EQ(SizeOf(programs_, "O0003"), 1900);
  // Written in text mode: "O0003\r\n5\r\n".
  EXPECT_EQ(counts_["RECEIVING SETUP DATA"], (Counts{0, 10}));
  EXPECT_EQ(DncTransferBytes(), 10);
}

TEST_F(TransferBytesTest, EachStepStartsAtNothingAndACancelKeepsWhatCame) {
  sim_.store.Write("programs/O0003", std::string(1900, 'z'));
  script_.OnChange(DNC_TEMPLATE_COMM, [this](DncWindow* w) {
    Note(w);
    if (DncTransferBytes() == 1024) DncClick(w, DNC_IDCANCEL);
  });
  script_.QuestionsOptional();
  script_.BoxesOptional();
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_CANCELLED);
  EXPECT_EQ(counts_["RECEIVING PART PROGRAM"], InBlocks(1024));
  EXPECT_EQ(DncTransferBytes(), 1024);
}

}  // namespace
}  // namespace tessaly
