// The directory listing text and the byte log lines.
#include <gtest/gtest.h>

#include "sim/byte_log.h"
#include "sim/directory_listing.h"
#include "sim/store.h"

namespace tessaly::sim {
namespace {

// Text functions are called directly here, without a controller or a line. Tables give the input
// and the exact text expected, so a change in padding, order or line ends shows up at once.
// Listing and log formats are read by others, which makes the literal strings the contract.
TEST(FirstLineCommentTest, TakesTheFirstCommentOfTheFirstLineOnly) {
  const struct {
    const char* program;
    const char* comment;
  } cases[] = {
      {"O1 (BRACKET) X\r\n(OTHER)\r\n", "BRACKET"},
      {"O1(A)(B)\n", "A"},
      {"O1\n(SECOND LINE)\n", ""},
      {"O1 (OPEN\n)\n", ""},
      {"O1 ()\n", ""},
      {"(NO LINE END)", "NO LINE END"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstLineComment(c.program), c.comment) << c.program;
}

// Free values stop at 0: the two programs take 1248 bytes of 1000, and the listing shows 00000000.
// At the other end 20,000,000,000 does not fit the eight digits and shows as 99999999. A comment
// is cut to 48 characters, but the program's size still counts in full: 32000 less 10016 is 21984.
TEST(DirectoryListingTest, HeaderValuesFollowTheOptions) {
  const std::vector<ProgramInfo> two = {{"O0001", "DOOR", 1200}, {"O0010", "", 48}};
  Options full;
  full.program_capacity = 2;
  full.memory_capacity = 1000;
  full.third_value = 7;
  Options forced;
  forced.memory_remaining_text = "-5536";
  Options huge;
  huge.memory_capacity = 20'000'000'000;
  const struct {
    const char* name;
    std::vector<ProgramInfo> programs;
    Options options;
    std::string listing;
  } cases[] = {
      {"empty", {}, Options{}, "0000\n0100\n00000000\n00032000\n%%"},
      {"over memory", two, full, "0002\n0000\n00000007\n00000000\n%O0001(DOOR)1200\nO0010()48\n%"},
      {"forced memory text", two, forced,
       "0002\n0098\n00000000\n-5536\n%O0001(DOOR)1200\nO0010()48\n%"},
      {"memory beyond eight digits", {}, huge, "0000\n0100\n00000000\n99999999\n%%"},
      {"comment longer than a line keeps", {{"O0001", std::string(10000, 'C'), 10016}},
       Options{}, "0001\n0099\n00000000\n00021984\n%O0001(" + std::string(48, 'C') + ")10016\n%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DirectoryListing(c.programs, c.options), c.listing) << c.name;
}

// Only the whole names "." and ".." are refused, so "..O1" passes. Both slashes count as
// separators on every platform, and control characters are refused up to and including DEL.
TEST(StoreTest, NamesThatLeaveTheirDirectoryAreUnsafe) {
  for (const char* name : {"", ".", "..", "../O1", "O1/X", "O1\\X", "O1\n", "O\x7F"}) {
    EXPECT_FALSE(IsSafeName(name)) << name;
  }
  for (const char* name : {"O0042", "S0042", "..O1", "O 1"}) EXPECT_TRUE(IsSafeName(name)) << name;
}

// Milliseconds are padded to three digits, so 7 reads 0.007. C8 is neither a named control
// character nor printable ASCII, and its line ends after the hex value.
TEST(ByteLogTest, LineShowsTimeDirectionValueAndName) {
  const struct {
    LoggedByte byte;
    const char* line;
  } cases[] = {
      {{12345, Direction::kPcToCnc, 0x05}, "12.345 PC>CNC 05 ENQ"},
      {{201, Direction::kCncToPc, 'O'}, "0.201 CNC>PC 4F 'O'"},
      {{7, Direction::kCncToPc, 0x7F}, "0.007 CNC>PC 7F DEL"},
      {{0, Direction::kCncToPc, 0x17}, "0.000 CNC>PC 17 ETB"},
      {{1000, Direction::kPcToCnc, 0xC8}, "1.000 PC>CNC C8"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLogLine(c.byte), c.line);
}

}  // namespace
}  // namespace tessaly::sim
