// What wakes a host during an export, through the public interface: its own
// descriptor in the library's wait, told at once when it is readable and
// never otherwise, and DncInterrupt, raised from a signal handler, which
// ends the transfer as a Cancel does. On the manual clock, with no idle and
// no change events, so that nothing else calls the driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/script.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

// A program of ten blocks: its send takes about five seconds at 9600 baud.
const std::string kProgram(5000, 'G');
constexpr platform::Millis kMidTransfer = 2000;

// Counts the events the driver gets, and answers the descriptor's as the
// case says: it reads the descriptor at the `reads_at`-th of them.
class EventCounter {
 public:
  EventCounter(int fd, int reads_at) : reads_at(reads_at), fd_(fd) {
    DncSetAutomation(&OnBox, &OnDialog, nullptr, this);
    DncSetIdleEvents(0, DNC_NO_CHANGE_EVENTS);
  }
  ~EventCounter() { DncSetAutomation(nullptr, nullptr, nullptr, nullptr); }

  std::vector<platform::Millis> descriptor_events;  // library time of each
  std::vector<int> templates;                      // of the dialog each was for
  int other_events = 0;                            // beside the openings
  int reads_at;

 private:
  static int OnBox(void*, const char* text, unsigned) {
    ADD_FAILURE() << "a message box: " << text;
    return 1;
  }
  static void OnDialog(void* context, DncWindow* window, int event) {
    auto* self = static_cast<EventCounter*>(context);
    if (event == DNC_DIALOG_OPENED) return;
    if (event != DNC_DIALOG_DESCRIPTOR) {
      ++self->other_events;
      return;
    }
    self->descriptor_events.push_back(platform::TheClock().NowMs());
    self->templates.push_back(DncWindowTemplate(window));
    if (static_cast<int>(self->descriptor_events.size()) == self->reads_at) {
      std::uint64_t count = 0;
      EXPECT_EQ(::read(self->fd_, &count, sizeof count), 8);
    }
  }

  int fd_;
};

// The controller reads the PC's bytes as they would come at 9600 baud.
sim::Options ReadingAt9600() {
  sim::Options options;
  options.pace_in_baud = 9600;
  return options;
}

class HostWakeTest : public ::testing::Test, public test::SimWorld {
 protected:
  HostWakeTest() : SimWorld(ReadingAt9600()) {
    ConfigureLibrary({"", programs_.path(), ""});
    Open();
    programs_.Write("O12", kProgram);
  }
  ~HostWakeTest() override {
    DncRemoveWaitDescriptor(fd_);
    ::close(fd_);
  }

  // The send ends with the PC's DLE EOT.
  bool EndsWithDleEot() const {
    const std::vector<std::uint8_t> from_pc = sim_.FromPc();
    return from_pc.size() >= 2 && from_pc[from_pc.size() - 2] == 0x10 && from_pc.back() == 0x04;
  }

  test_support::TempDir programs_;
  int fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

TEST_F(HostWakeTest, ADescriptorIsOnlyAddedOnceAndAtMostFourAtATime) {
  EXPECT_EQ(DncAddWaitDescriptor(-1), 0);
  EXPECT_EQ(DncRemoveWaitDescriptor(fd_), 0);
  ASSERT_EQ(DncAddWaitDescriptor(fd_), 1);
  EXPECT_EQ(DncAddWaitDescriptor(fd_), 0);
  std::vector<int> more;
  for (int i = 0; i < 4; ++i) more.push_back(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  EXPECT_EQ(DncAddWaitDescriptor(more[0]), 1);
  EXPECT_EQ(DncAddWaitDescriptor(more[1]), 1);
  EXPECT_EQ(DncAddWaitDescriptor(more[2]), 1);
  EXPECT_EQ(DncAddWaitDescriptor(more[3]), 0) << "a fifth";
  for (const int fd : more) {
    DncRemoveWaitDescriptor(fd);
    ::close(fd);
  }
  EXPECT_EQ(DncRemoveWaitDescriptor(fd_), 1);
  EXPECT_EQ(DncRemoveWaitDescriptor(fd_), 0);
}

struct WakeCase {
  const char* name;
  bool made_ready;
  int reads_at;  // the event whose handler reads the descriptor
  std::vector<platform::Millis> events;  // after the moment it was made ready
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class DescriptorWakeTest : public HostWakeTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(DescriptorWakeTest, AReadyDescriptorGivesItsEventAtOnceAndNoneOtherwise) {
  const WakeCase& c = GetParam();
  EventCounter counter(fd_, c.reads_at);
  ASSERT_EQ(DncAddWaitDescriptor(fd_), 1);
  if (c.made_ready) {
    sim_.clock.Schedule(kMidTransfer, [this] {
      const std::uint64_t one = 1;
      ASSERT_EQ(::write(fd_, &one, sizeof one), 8);
    });
  }
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);
  EXPECT_TRUE(sim_.store.Read("programs/O12") == "O12" + kProgram);

  std::vector<platform::Millis> events;
  for (const platform::Millis at : counter.descriptor_events) events.push_back(at - kMidTransfer);
  EXPECT_EQ(events, c.events);
  for (const int id : counter.templates) EXPECT_EQ(id, DNC_TEMPLATE_COMM);
  EXPECT_EQ(counter.other_events, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptorWakeTest,
    ::testing::Values(WakeCase{"NeverReady", false, 1, {}},
                      WakeCase{"ReadyAndReadAtOnce", true, 1, {0}},
                      // A handler that leaves it readable is not called in a
                      // loop: again after 10 ms each time, until it reads.
                      WakeCase{"LeftReadableTwice", true, 3, {0, 10, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

// Made ready every 100 ms of a send and read at each event: every time gets
// its event at once, in the pauses around the EOT as well, where the
// library serves no window messages.
TEST_F(HostWakeTest, EveryReadinessIsToldAtOnceInPausesToo) {
  EventCounter counter(fd_, 1);
  ASSERT_EQ(DncAddWaitDescriptor(fd_), 1);
  std::vector<platform::Millis> made_ready;
  platform::ManualClock::EventId next = 0;
  std::function<void()> ready = [&] {
    const std::uint64_t one = 1;
    ASSERT_EQ(::write(fd_, &one, sizeof one), 8);
    made_ready.push_back(sim_.clock.NowMs());
    // Read at once, so that the next readiness is a new one.
    counter.reads_at = static_cast<int>(counter.descriptor_events.size()) + 1;
    next = sim_.clock.Schedule(sim_.clock.NowMs() + 100, ready);
  };
  next = sim_.clock.Schedule(100, ready);
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  sim_.clock.Cancel(next);
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED);
  // The send's two exchanges end with two pauses of a second each.
  ASSERT_GT(made_ready.size(), 60u);
  EXPECT_EQ(counter.descriptor_events, made_ready);
  EXPECT_EQ(counter.other_events, 0);
}

void InterruptOnSignal(int) { DncInterrupt(); }

struct InterruptCase {
  const char* name;
  bool with_driver;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class InterruptTest : public HostWakeTest, public ::testing::WithParamInterface<InterruptCase> {
 protected:
  InterruptTest() {
    struct sigaction action {};
    action.sa_handler = InterruptOnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &before_);
  }
  ~InterruptTest() override { ::sigaction(SIGUSR1, &before_, nullptr); }

  struct sigaction before_ {};
};

TEST_P(InterruptTest, ASignalHandlersInterruptEndsASendWithDleEotAndTheCancelResult) {
  std::optional<EventCounter> driver;
  if (GetParam().with_driver) driver.emplace(-1, 0);
  sim_.clock.Schedule(kMidTransfer, [] { ::raise(SIGUSR1); });
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_CANCELLED);
  EXPECT_TRUE(EndsWithDleEot());
  EXPECT_FALSE(sim_.store.Exists("programs/O12"));
  if (driver) {
    EXPECT_EQ(driver->other_events, 0);
  }
}

// With no dialog open it waits for the next: that export's first dialog
// is cancelled before anything goes on the line.
TEST_P(InterruptTest, AnInterruptBetweenExportsCancelsTheNextOnesDialog) {
  std::optional<EventCounter> driver;
  if (GetParam().with_driver) driver.emplace(-1, 0);
  ::raise(SIGUSR1);
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_CANCELLED);
  EXPECT_TRUE(sim_.FromPc().empty());
  EXPECT_EQ(SendProgramAndSetup("O12"), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED) << "taken once";
}

INSTANTIATE_TEST_SUITE_P(Drivers, InterruptTest,
                         ::testing::Values(InterruptCase{"WithADriver", true},
                                           InterruptCase{"WithoutADriver", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
