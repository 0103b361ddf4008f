// The progress figures of a running command and their pace.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/progress_meter.h"
#include "tessalydnc_ids.h"

namespace tessaly::service {
namespace {

// What the communication dialog shows of a step.
host::CommView Step(int code, const char* caption, const char* file, std::int64_t block) {
  host::CommView view;
  view.step_code = code;
  view.caption = caption;
  view.file = file;
  view.block = block;
  return view;
}

host::CommView SendingProgram(const char* file, std::int64_t block) {
  return Step(DNC_STEP_SENDING_PROGRAM, "SENDING PART PROGRAM", file, block);
}

host::CommView SendingSetup(const char* file, std::int64_t block) {
  return Step(DNC_STEP_SENDING_SETUP, "SENDING SETUP DATA", file, block);
}

host::CommView ReceivingProgram(const char* file, std::int64_t block) {
  return Step(DNC_STEP_RECEIVING_PROGRAM, "RECEIVING PART PROGRAM", file, block);
}

// A meter whose bytes are what the test says the library counted.
struct MeteredStep {
  std::int64_t done = 0;
  int measured = 0;
  ProgressMeter meter;

  MeteredStep(const std::string& op, std::optional<std::int64_t> size)
      : meter("c-1", op,
              [this, size](const host::CommView&) {
                ++measured;
                return size;
              },
              [this] { return done; }) {}

  // The one event a look gives; nothing when it gives none.
  std::optional<ProgressEvent> Look(const host::CommView& step, std::int64_t now_ms) {
    const std::vector<ProgressEvent> events = meter.Look(step, now_ms);
    EXPECT_LE(events.size(), 1u);
    if (events.empty()) return std::nullopt;
    return events.front();
  }
};

TEST(ProgressMeter, FiguresOfASendAtMostFourTimesASecond) {
  MeteredStep send("SendProgramAndSetup", 1185);
  const std::optional<ProgressEvent> start = send.Look(SendingProgram("O0042", 0), 1000);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->bytes, 0);
  EXPECT_EQ(start->size, 1185);
  send.done = 512;
  EXPECT_FALSE(send.Look(SendingProgram("O0042", 1), 1100));  // too soon
  const std::optional<ProgressEvent> later = send.Look(SendingProgram("O0042", 1), 1250);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->bytes, 512);
  EXPECT_EQ(later->size, 1185);
  EXPECT_EQ(later->rate, 2048);
  EXPECT_EQ(later->eta_s, 0);
  EXPECT_FALSE(send.Look(SendingProgram("O0042", 1), 2000));  // nothing changed
  // The bytes are the library's count, never a guess from the blocks.
  send.done = 1185;
  EXPECT_EQ(send.Look(SendingProgram("O0042", 3), 2000)->bytes, 1185);
  send.done = 0;
  const std::vector<ProgressEvent> setup = send.meter.Look(SendingSetup("O0042", 1), 2300);
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].rate, 0);  // a new step starts its own figures
  EXPECT_EQ(setup[0].bytes, 0);
  EXPECT_EQ(setup[0].size, 1185);
  EXPECT_EQ(send.measured, 2);
}

TEST(ProgressMeter, AReceiveCountsTheBytesWrittenAndKnowsNoTimeLeftWithoutASize) {
  MeteredStep receive("ReceiveProgramAndSetup", std::nullopt);
  ASSERT_TRUE(receive.Look(ReceivingProgram("O0001", 0), 0));
  receive.done = 3000;
  const std::optional<ProgressEvent> event = receive.Look(ReceivingProgram("O0001", 12), 1000);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->bytes, 3000);
  EXPECT_EQ(event->size, 0);
  EXPECT_EQ(event->rate, 3000);
  EXPECT_EQ(event->eta_s, std::nullopt);
}

// A step's last figures come sooner than the pace allows: the next step
// follows at once, or the command ends.
TEST(ProgressMeter, EachStepEndsWithItsLastFiguresHeldBackByThePace) {
  MeteredStep send("SendProgramAndSetup", 1100);
  ASSERT_TRUE(send.Look(SendingProgram("O12", 0), 0));
  send.done = 1100;
  EXPECT_FALSE(send.Look(SendingProgram("O12", 3), 100));
  EXPECT_FALSE(send.Look(SendingProgram("O12", 0), 120));  // cleared after EOT
  send.done = 0;
  const std::vector<ProgressEvent> next = send.meter.Look(SendingSetup("O12", 0), 150);
  ASSERT_EQ(next.size(), 1u);  // the new step's own figures wait for the pace
  EXPECT_EQ(next[0].step, "SENDING PART PROGRAM");
  EXPECT_EQ(next[0].bytes, 1100);
  EXPECT_EQ(next[0].size, 1100);
  EXPECT_EQ(next[0].block, 3);
  send.done = 170;
  EXPECT_FALSE(send.Look(SendingSetup("O12", 1), 200));
  const std::optional<ProgressEvent> last = send.meter.End();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->step, "SENDING SETUP DATA");
  EXPECT_EQ(last->bytes, 170);
  EXPECT_EQ(last->size, 1100);
  // What went out already does not go again.
  EXPECT_FALSE(send.meter.End());
  EXPECT_EQ(send.meter.Look(ReceivingProgram("O1", 0), 300).size(), 1u);
}

}  // namespace
}  // namespace tessaly::service
