// The driver's events as it chose them: change events that follow what the
// communication dialog shows, and transfers that run without waking it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/dnc_config.h"
#include "e2e/script.h"
#include "support/sim_line.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {


// What the communication dialog shows, as a driver reads it: the words, and
// the codes a driver decides by.
struct Shown {
  std::string step;
  std::string status;
  std::string counter;
  std::string reply;
  int step_code;
  int status_code;
  int reply_code;
  bool operator==(const Shown&) const = default;
};

Shown Read(DncWindow* window) {
  using test::Script;
  return {Script::Item(window, DNC_ID_COMM_CAPTION), Script::Item(window, DNC_ID_COMM_LINK_STATUS),
          Script::Item(window, DNC_ID_COMM_COUNTER), Script::Item(window, DNC_ID_COMM_REPLY),
          DncItemCode(window, DNC_ID_COMM_CAPTION), DncItemCode(window, DNC_ID_COMM_LINK_STATUS),
          DncItemCode(window, DNC_ID_COMM_REPLY)};
}

// The values one field took, in order, each once per run.
template <typename Value>
std::vector<Value> Steps(const std::vector<Shown>& seen, Value Shown::*field) {
  std::vector<Value> values;
  for (const Shown& shown : seen) {
    if (values.empty() || values.back() != shown.*field) values.push_back(shown.*field);
  }
  return values;
}

class IdleEventsTest : public ::testing::Test, public test::SimWorld {
 protected:
  IdleEventsTest() {
    ConfigureLibrary({"", programs_.path(), ""});
    Open();
  }

  // Records what the communication dialog shows at its opening and at each
  // change event.
  void RecordCommDialog() {
    script_.OnOpen(DNC_TEMPLATE_COMM, [this](DncWindow* w) { seen_.push_back(Read(w)); });
    script_.OnChange(DNC_TEMPLATE_COMM, [this](DncWindow* w) { seen_.push_back(Read(w)); });
  }

  test_support::TempDir programs_;
  test::Script script_;
  std::vector<Shown> seen_;
};

TEST_F(IdleEventsTest, ChangeEventsFollowEachStepStatusBlockAndReplyOfASend) {
  ASSERT_EQ(DncSetIdleEvents(0, 0), 1);
  RecordCommDialog();
  programs_.Write("O12", std::string(1100, 'G'));  // three blocks: 512, 512, 76
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);

  EXPECT_EQ(script_.idle_events, 0);
  ASSERT_GT(seen_.size(), 1u);
  for (std::size_t i = 1; i < seen_.size(); ++i) {
    EXPECT_NE(seen_[i], seen_[i - 1]) << "change event " << i << " without a change";
  }
  EXPECT_EQ(Steps(seen_, &Shown::step),
            (std::vector<std::string>{"", "SENDING PART PROGRAM"}));
  EXPECT_EQ(Steps(seen_, &Shown::status),
            (std::vector<std::string>{"", "NO RESPONSE", "LINK ACTIVE", " COMPLETED "}));
  // Cleared at the bid and after EOT; the last count shows during the pause
  // around EOT.
  EXPECT_EQ(Steps(seen_, &Shown::counter),
            (std::vector<std::string>{"", "   ", "1", "2", "3", "   "}));
  // NO_RESP while each block (the header, three of data) waits for its
  // acknowledgement.
  std::vector<std::string> replies{""};
  for (int block = 0; block < 4; ++block) replies.insert(replies.end(), {"NO_RESP", "ACK_RESP"});
  EXPECT_EQ(Steps(seen_, &Shown::reply), replies);
  // Each with its code.
  EXPECT_EQ(Steps(seen_, &Shown::step_code), (std::vector<int>{DNC_STEP_NONE, DNC_STEP_SENDING_PROGRAM}));
  EXPECT_EQ(Steps(seen_, &Shown::status_code),
            (std::vector<int>{0, DNC_LINK_NO_RESPONSE, DNC_LINK_ACTIVE, DNC_LINK_COMPLETED}));
  std::vector<int> reply_codes{0};
  for (int block = 0; block < 4; ++block) {
    reply_codes.insert(reply_codes.end(), {DNC_REPLY_NONE_YET, DNC_REPLY_ACKNOWLEDGED});
  }
  EXPECT_EQ(Steps(seen_, &Shown::reply_code), reply_codes);
}

// The codes of the other steps: a driver that reads them needs none of the
// words.
TEST_F(IdleEventsTest, EachStepOfAReceiveAndADeleteHasItsCode) {
  ASSERT_EQ(DncSetIdleEvents(0, 0), 1);
  RecordCommDialog();
  sim_.store.Write("programs/O0003", "G01\r\n");
  sim_.store.Write("setup/S0003", "setup of O0003\n");
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);
  EXPECT_EQ(Steps(seen_, &Shown::step_code),
            (std::vector<int>{DNC_STEP_NONE, DNC_STEP_RECEIVING_DIRECTORY, DNC_STEP_RECEIVING_PROGRAM,
                              DNC_STEP_RECEIVING_SETUP}));

  seen_.clear();
  script_.OnOpen(DNC_TEMPLATE_PROGRAM_NUMBER, [](DncWindow* w) {
    DncSetItemText(w, DNC_ID_PROGRAM_NUMBER, "3");
    DncClick(w, DNC_IDOK);
  });
  script_.Answer(DNC_IDYES);
  DeleteSingleProgramAndSetup();
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);
  EXPECT_EQ(Steps(seen_, &Shown::step_code),
            (std::vector<int>{DNC_STEP_NONE, DNC_STEP_DELETING_PROGRAM}));
}

class NakedSendTest : public ::testing::Test, public test::SimWorld {
 protected:
  NakedSendTest() : SimWorld(test::WithFault({sim::FaultKind::kNakBlock, 1, 1})) {
    ConfigureLibrary({"", programs_.path(), ""});
    Open();
  }
  test_support::TempDir programs_;
  test::Script script_;
};

TEST_F(NakedSendTest, TheNakHasItsCode) {
  ASSERT_EQ(DncSetIdleEvents(0, 0), 1);
  std::vector<Shown> seen;
  script_.OnChange(DNC_TEMPLATE_COMM, [&seen](DncWindow* w) { seen.push_back(Read(w)); });
  programs_.Write("O12", std::string(100, 'G'));
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);
  const std::vector<std::string> replies = Steps(seen, &Shown::reply);
  const std::vector<int> reply_codes = Steps(seen, &Shown::reply_code);
  ASSERT_EQ(reply_codes.size(), replies.size());
  const auto nak = std::find(replies.begin(), replies.end(), "NAK_RESP");
  ASSERT_NE(nak, replies.end());
  EXPECT_EQ(reply_codes[static_cast<std::size_t>(nak - replies.begin())], DNC_REPLY_NOT_ACKNOWLEDGED);
}

TEST_F(IdleEventsTest, WithNeitherIdleNorChangeEventsAReceiveRunsWithoutOneCall) {
  ASSERT_EQ(DncSetIdleEvents(0, DNC_NO_CHANGE_EVENTS), 1);
  RecordCommDialog();
  sim_.store.Write("programs/O0003", "G01\r\n");
  script_.OnOpen(DNC_TEMPLATE_DIRECTORY_SELECT, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, DNC_IDOK);
  });
  EXPECT_EQ(ReceiveProgramAndSetup(), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);
  EXPECT_EQ(programs_.Read("O0003"), "G01\r\n");
  EXPECT_EQ(script_.idle_events, 0);
  // The directory, the program and its setup data in one dialog: its
  // opening, and nothing else.
  EXPECT_EQ(seen_.size(), 1u);
}

TEST_F(IdleEventsTest, DialogLeftWaitingWithoutIdleEventsClosesAsUnanswered) {
  ASSERT_EQ(DncSetIdleEvents(0, DNC_NO_CHANGE_EVENTS), 1);
  sim_.store.Write("programs/O0003", "G01\r\n");
  script_.Optional(DNC_TEMPLATE_DIRECTORY_SELECT);  // left waiting on purpose
  DeleteMutiProgramsAndSetup();
  EXPECT_EQ(DncResultOutcome(), DNC_CANCELLED);
  EXPECT_EQ(DncResultUnanswered(), 1);
  EXPECT_EQ(script_.idle_events, 0);
  EXPECT_TRUE(sim_.store.Exists("programs/O0003"));
}

}  // namespace
}  // namespace tessaly
