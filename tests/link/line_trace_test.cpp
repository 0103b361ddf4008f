// The trace's text: words for every byte, lines per direction, paragraphs
// per exchange.
#include "link/line_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(TraceFormatter, ExchangeEndsWhenTheNextBegins) {
  TraceFormatter formatter;
  const std::uint8_t enq = 0x05;
  formatter.Add(kPc, 0, {&enq, 1});
  EXPECT_FALSE(formatter.ExchangeEnded());
  formatter.Add(kPc, 1, {&enq, 1});
  EXPECT_TRUE(formatter.ExchangeEnded());
  formatter.Take();
  EXPECT_FALSE(formatter.ExchangeEnded());
}

}  // namespace
}  // namespace tessaly
