// The trace's text: words for every byte, lines per direction, paragraphs
// per exchange headed by their operation; and the trace file, which must
// hold an exchange while it is under way.
#include "link/line_trace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/local_time.h"
#include "platform/memory_line.h"
#include "platform/ui/message_box.h"
#include "support/recording_driver.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

constexpr TraceDirection kPc = TraceDirection::kPcToCnc;
constexpr TraceDirection kCnc = TraceDirection::kCncToPc;

struct ByteRun {
  TraceDirection direction;
  platform::Millis ms;
  std::vector<std::uint8_t> bytes;
};

struct TraceCase {
  const char* name;
  std::vector<ByteRun> runs;
  const char* text;
};

class TraceText : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceText, IsWrittenAsWords) {
  TraceFormatter formatter;
  for (const ByteRun& run : GetParam().runs) formatter.Add(run.direction, run.ms, run.bytes);
  formatter.EndLine();
  EXPECT_EQ(formatter.Take(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceText,
    ::testing::Values(
        TraceCase{"header",
                  {{kPc, 13, {0x01, 'S', 'N', 'P', 0x02, 'O', '0', '0', '4', '2', 0x03, 0x59}}},
                  "0.013 PC>CNC <SOH> S N P <STX> O0042 <ETX> <BCC 0x59>\n"},
        // Spaces and '<' are words of their own, so that a script can split
        // a line on its spaces; high bytes are written by value.
        TraceCase{"text",
                  {{kCnc, 1234, {0x02, 'N', '1', ' ', '<', 'X', 0x0D, 0x0A, 0x93, 0xFF, 0x7F, 0x17,
                                 0x80}}},
                  "1.234 CNC>PC <STX> N1 <SP> <LT> X <CR> <LF> <0x93> <0xFF> <DEL> <ETB> "
                  "<BCC 0x80>\n"},
        // A check character that is a letter is still the check character,
        // and header letters that are controls keep their names.
        TraceCase{"check letter",
                  {{kPc, 0, {0x02, 'A', 0x03, 'B'}}, {kPc, 5, {0x01, 0x10, 'N', 'P', 'Q'}}},
                  "0.000 PC>CNC <STX> A <ETX> <BCC 0x42>\n0.005 PC>CNC <SOH> <DLE> N P Q\n"},
        // A check character of 0x05 is no ENQ: the exchange goes on (and
        // bytes in one direction stay on one line).
        TraceCase{"check enq",
                  {{kPc, 0, {0x05}}, {kPc, 1, {0x01, 'S', 'N', 'P', 0x02, 'O', '0', '0', '4', '2',
                                               0x03, 0x05}}},
                  "0.000 PC>CNC <ENQ> <SOH> S N P <STX> O0042 <ETX> <BCC 0x05>\n"},
        // Each exchange begins with ENQ and gets its paragraph; the reply of
        // the other side is a line of its own.
        TraceCase{"paragraphs",
                  {{kPc, 0, {0x05}},
                   {kCnc, 10, {0x10, '0'}},
                   {kPc, 20, {0x04}},
                   {kCnc, 3000, {0x05, 0x7F}},
                   {kPc, 3001, {0x10, '0'}}},
                  "0.000 PC>CNC <ENQ>\n0.010 CNC>PC <DLE> 0\n0.020 PC>CNC <EOT>\n\n"
                  "3.000 CNC>PC <ENQ> <DEL>\n3.001 PC>CNC <DLE> 0\n"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

struct EndCase {
  const char* name;
  std::vector<ByteRun> runs;
  bool ended;
};

class ExchangeEnd : public ::testing::TestWithParam<EndCase> {};

// The trace is written out when an exchange ends: at an EOT either way, be
// it the end of a transmission or the DLE EOT of a refusal or a Cancel.
TEST_P(ExchangeEnd, ComesWithAnEot) {
  TraceFormatter formatter;
  for (const ByteRun& run : GetParam().runs) formatter.Add(run.direction, run.ms, run.bytes);
  EXPECT_EQ(formatter.ExchangeEnded(), GetParam().ended);
  formatter.Take();
  EXPECT_FALSE(formatter.ExchangeEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeEnd,
    ::testing::Values(
        EndCase{"pc_eot", {{kPc, 0, {0x05}}, {kCnc, 1, {0x10, '0'}}, {kPc, 2, {0x04}}}, true},
        EndCase{"cnc_eot", {{kCnc, 0, {0x02, 'A', 0x03, 0x42}}, {kCnc, 1, {0x04, 0x7F}}}, true},
        EndCase{"refusal", {{kPc, 0, {0x02, 'A', 0x03, 0x42}}, {kCnc, 1, {0x10, 0x04}}}, true},
        EndCase{"next_enq", {{kPc, 0, {0x05}}, {kCnc, 1, {0x10, '0'}}, {kPc, 2, {0x05}}}, false},
        EndCase{"eot_header_letter", {{kPc, 0, {0x01, 0x04, 'N', 'P', 0x02}}}, false},
        EndCase{"eot_check", {{kPc, 0, {0x02, 'A', 0x03, 0x04}}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each exchange's paragraph is headed by the operation it belongs to.
TEST(TraceFormatter, HeadsEachExchangeWithItsOperation) {
  TraceFormatter formatter;
  const std::vector<std::uint8_t> enq = {0x05};
  const std::vector<std::uint8_t> eot = {0x04};
  formatter.NameExchanges("ReceiveDirectory");
  formatter.Add(kPc, 0, enq);
  formatter.Add(kPc, 1, eot);
  formatter.NameExchanges("Mail");
  formatter.Add(kPc, 2, enq);
  formatter.Add(kCnc, 3, enq);
  formatter.NameExchanges("");
  formatter.Add(kPc, 4, enq);
  formatter.EndLine();
  EXPECT_EQ(formatter.Take(),
            "# exchange of ReceiveDirectory\n0.000 PC>CNC <ENQ> <EOT>\n\n"
            "# exchange of Mail\n0.002 PC>CNC <ENQ>\n\n# exchange of Mail\n0.003 CNC>PC <ENQ>\n\n"
            "0.004 PC>CNC <ENQ>\n");
}

std::string FileText(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

// A trace file on a line whose far end the test plays, on the manual clock
// at a fixed moment.
class TraceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallClock(&clock_);
    platform::InstallFixedTime(platform::LocalDateTime{{2024, 5, 6}, 14, 3, 7, 0});
    ASSERT_TRUE(trace_.SetTrace(path_));
    far_ = line_->OpenEnd(platform::End::kFar);
  }
  void TearDown() override {
    trace_.SetTrace("");
    platform::InstallFixedTime(std::nullopt);
    platform::InstallClock(nullptr);
  }
  std::unique_ptr<platform::SerialPort> Open() {
    platform::LineSettings settings;
    settings.baud = 9600;
    settings.stop_bits = 2;
    return trace_.Traced(line_->OpenEnd(platform::End::kPc), "COM1", settings);
  }
  void FromPc(platform::SerialPort& port, std::vector<std::uint8_t> bytes) {
    ASSERT_EQ(port.WriteSome(bytes.data(), bytes.size()).value_or(0), bytes.size());
    while (far_->ReadByte() >= 0) {
    }
  }
  void FromCnc(platform::SerialPort& port, std::vector<std::uint8_t> bytes) {
    ASSERT_EQ(far_->WriteSome(bytes.data(), bytes.size()).value_or(0), bytes.size());
    while (port.ReadByte() >= 0) {
    }
  }
  std::string Written() const { return FileText(path_); }

  platform::ManualClock clock_{5000};
  test_support::TempDir dir_;
  std::string path_ = dir_.path() + "trace.txt";
  std::shared_ptr<platform::MemoryLine> line_ = platform::MemoryLine::Create();
  std::unique_ptr<platform::SerialPort> far_;
  LineTrace trace_;
};

constexpr const char* kOpened = "# opened COM1 2024-05-06 14:03:07, 9600 baud 8N2\n";

// Written as it is made: at least once a second while the line is busy, at
// once for a message and at the end of an exchange, and the close.
TEST_F(TraceFile, ReachesTheFileWithinASecondAndAtEachExchangesEnd) {
  test::RecordingDriver driver;
  trace_.TraceOperation("ReceiveDirectory");
  {
    const std::unique_ptr<platform::SerialPort> port = Open();
    EXPECT_EQ(Written(), kOpened);
    FromPc(*port, {0x05});
    clock_.Advance(200);
    FromCnc(*port, {0x10, '0'});
    EXPECT_EQ(Written(), kOpened) << "within the second, the trace is kept";
    clock_.Advance(1000);
    FromPc(*port, {0x01, 'R', 'N', 'D', 0x02, 0x03, 0x59});
    const std::string exchange =
        std::string(kOpened) +
        "# exchange of ReceiveDirectory\n0.000 PC>CNC <ENQ>\n0.200 CNC>PC <DLE> 0\n"
        "1.200 PC>CNC <SOH> R N D <STX> <ETX> <BCC 0x59>\n";
    EXPECT_EQ(Written(), exchange);
    FromCnc(*port, {0x10, '1'});
    ui::MessageBox("Link Fail - CNC EOT Respond\nData Not Sent", 0);
    const std::string message = exchange +
                                "1.200 CNC>PC <DLE> 1\n"
                                "# message: Link Fail - CNC EOT Respond\n"
                                "# message: Data Not Sent\n";
    EXPECT_EQ(Written(), message);
    FromPc(*port, {0x10, 0x04});
    EXPECT_EQ(Written(), message + "1.200 PC>CNC <DLE> <EOT>");
  }
  EXPECT_EQ(Written().substr(Written().size() - 9), "# closed\n");
  trace_.TraceOperation("");
}

// What support needs most is the exchange that was under way when the
// process died: a process killed with SIGKILL mid-exchange leaves it in the
// file, up to its last second.
TEST_F(TraceFile, KeepsTheExchangeUnderWayOfAProcessKilledWithSigkill) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    trace_.TraceOperation("SendProgramAndSetup");
    const std::unique_ptr<platform::SerialPort> port = Open();
    FromPc(*port, {0x05});
    FromCnc(*port, {0x10, '0'});
    FromPc(*port, {0x01, 'S', 'N', 'P', 0x02, 'O', '1', 0x03, 0x4E});
    clock_.Advance(1500);
    FromCnc(*port, {0x10, '1'});
    FromPc(*port, {0x02, 'G', '0', '1', 0x03, 0x47});
    // Not read back here: the child would take its own "r" from the parent.
    ::close(ready[0]);
    (void)::write(ready[1], "r", 1);
    for (;;) ::pause();  // until killed
  }
  // Without the write end here, a child that died early ends the read.
  ::close(ready[1]);
  char got = 0;
  const ssize_t read = ::read(ready[0], &got, 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ASSERT_EQ(read, 1) << "the child ended before it was killed";
  EXPECT_EQ(Written(),
            std::string(kOpened) +
                "# exchange of SendProgramAndSetup\n0.000 PC>CNC <ENQ>\n0.000 CNC>PC <DLE> 0\n"
                "0.000 PC>CNC <SOH> S N P <STX> O1 <ETX> <BCC 0x4E>\n1.500 CNC>PC <DLE>");
}

}  // namespace
}  // namespace tessaly
