// An export whose host throws from inside one of its automation callbacks,
// against the simulated controller: the export fails with the exception's
// text, the controller's exchange is aborted with DLE EOT and keeps
// nothing, and the next export goes through on the same port.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "support/wire_bytes.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

using test::B;
using test::Bytes;
using test::Contains;

// A host's driver through the C interface that answers every box with OK
// and leaves the communication dialog alone, until told to throw.
class ThrowingHost {
 public:
  ThrowingHost() {
    DncSetAutomation(&OnBox, &OnDialog, nullptr, this);
    EXPECT_EQ(DncSetIdleEvents(0, 0), 1);
  }
  ~ThrowingHost() { DncSetAutomation(nullptr, nullptr, nullptr, nullptr); }
  ThrowingHost(const ThrowingHost&) = delete;
  ThrowingHost& operator=(const ThrowingHost&) = delete;

  // Called on each change of the communication dialog and on each box.
  std::function<void(DncWindow*)> on_change;
  std::function<void(const char*)> on_box;

 private:
  static int OnBox(void* context, const char* text, unsigned /*type*/) {
    auto* host = static_cast<ThrowingHost*>(context);
    if (host->on_box) host->on_box(text);
    return DNC_IDOK;
  }
  static void OnDialog(void* context, DncWindow* window, int event) {
    auto* host = static_cast<ThrowingHost*>(context);
    if (event == DNC_DIALOG_CHANGED && host->on_change) host->on_change(window);
  }
};

std::string Reason() {
  std::string text(static_cast<std::size_t>(DncResultReason(nullptr, 0)), '\0');
  DncResultReason(text.data(), static_cast<int>(text.size()) + 1);
  return text;
}

std::string BlockCounter(DncWindow* window) {
  char buf[16];
  return DncItemText(window, DNC_ID_COMM_COUNTER, buf, sizeof buf) >= 0 ? buf : "";
}

// About 20 kB, some 40 blocks.
std::string LongProgram() {
  std::string text = "O0042\r\n";
  for (int line = 0; text.size() < 20000; ++line) {
    text += "N" + std::to_string(line) + " G01 X12.5 Y3.25 F800\r\n";
  }
  return text;
}

struct CutShort {
  const char* name;
  sim::Options sim;
  std::function<void(ThrowingHost&)> arm;
  std::string reason;
};

void PrintTo(const CutShort& c, std::ostream* out) { *out << c.name; }

// Block `block` of the first exchange is answered NAK DEL five times.
sim::Options NakFiveTimes(int block) {
  sim::Options options;
  options.faults = {{sim::FaultKind::kNakBlock, block, 5, 0, 1}};
  return options;
}

class CutShortTest : public ::testing::TestWithParam<CutShort>, public test::SimWorld {
 protected:
  CutShortTest() : SimWorld(GetParam().sim) {
    ConfigureLibrary({"", programs_.path(), ""});
    EXPECT_EQ(DncSetTrace(TracePath().c_str()), 1);
    Open();
    programs_.Write("O0042", LongProgram());
  }
  ~CutShortTest() override { DncSetTrace(nullptr); }

  std::string TracePath() const { return work_.path() + "line.trace"; }

  test_support::TempDir programs_;
  ThrowingHost host_;
};

TEST_P(CutShortTest, FailsAbortsTheLineAndLeavesThePortForTheNextExport) {
  GetParam().arm(host_);
  EXPECT_EQ(SendProgramAndSetup("O0042"), -1);
  EXPECT_EQ(DncResultOutcome(), DNC_FAILED);
  EXPECT_EQ(Reason(), "SendProgramAndSetup was cut short by " + GetParam().reason);
  const Bytes from_pc = sim_.FromPc();
  ASSERT_GE(from_pc.size(), 2u);
  EXPECT_EQ(Bytes(from_pc.end() - 2, from_pc.end()), B({0x10, 0x04}));
  EXPECT_FALSE(sim_.store.Exists("programs/O0042"));
  // The trace shows the abort and why it came.
  const std::string trace = work_.Read("line.trace");
  EXPECT_NE(trace.find("PC>CNC <DLE> <EOT>\n# " + Reason() + "\n"), std::string::npos) << trace;

  host_.on_change = nullptr;
  host_.on_box = nullptr;
  EXPECT_EQ(SendProgramAndSetup("O0042"), 2);
  EXPECT_EQ(DncResultOutcome(), DNC_COMPLETED) << Reason();
  EXPECT_TRUE(sim_.store.Read("programs/O0042") == LongProgram());
}

INSTANTIATE_TEST_SUITE_P(
    Throwers, CutShortTest,
    ::testing::Values(
        CutShort{"DialogHandlerMidSend", {},
                 [](ThrowingHost& host) {
                   host.on_change = [](DncWindow* window) {
                     if (BlockCounter(window) == "10") throw std::runtime_error("the host gave up");
                   };
                 },
                 "an exception: the host gave up"},
        CutShort{"MessageBoxHandlerOnTheLinksError", NakFiveTimes(12),
                 [](ThrowingHost& host) {
                   host.on_box = [](const char*) { throw std::runtime_error("no operator"); };
                 },
                 "an exception: no operator"},
        CutShort{"ExceptionOfNoStandardType", {},
                 [](ThrowingHost& host) {
                   host.on_change = [](DncWindow* window) {
                     if (BlockCounter(window) == "20") throw 42;
                   };
                 },
                 "an exception of unknown type"}),
    [](const ::testing::TestParamInfo<CutShort>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
