// The simulator's command line: options, fault options and their exchange,
// and the errors that show the usage.
#include "sim/command_line.h"

#include <gtest/gtest.h>

namespace tessaly::sim {
namespace {

// The tests hand over argument lists without the program's name and look at what comes back:
// either a command with its options, or no command and an error text. Options fill plain fields,
// while each fault option appends one entry to a list. Bad input is compared with the exact
// message, so a change of wording has to be made here too.
ParsedCommandLine Parse(std::vector<std::string> args) { return ParseCommandLine(args); }

TEST(CommandLineTest, LineAndTimingOptions) {
  const ParsedCommandLine parsed =
      Parse({"--store",      "st",    "--device",       "/dev/ttyS1", "--baud",    "4800",
             "--log",        "l.txt", "--answer-delay", "0",          "--timeout", "500",
             "--block-size", "1020",  "--capacity",     "5",          "--memory",  "900",
             "--third",      "12",    "--memory-text",  "-5536",      "--missing", "no-answer",
             "--pace",       "300",   "--schedule",     "s.dat"});
  // The command is an optional that the next line dereferences, so the test must stop here when
  // parsing failed, and it shows the parser's own reason.
  ASSERT_TRUE(parsed.command) << parsed.error;
  const CommandLine& c = *parsed.command;
  EXPECT_EQ(c.store, "st");
  EXPECT_EQ(c.device, "/dev/ttyS1");
  EXPECT_EQ(c.baud, 4800);
  EXPECT_EQ(c.log, "l.txt");
  // Zero is a valid delay, while a time-out of zero is refused in the table of bad arguments.
  EXPECT_EQ(c.options.answer_delay_ms, 0);
  EXPECT_EQ(c.options.timeout_ms, 500);
  // 1020 is the largest block size taken; 1021 is refused below.
  EXPECT_EQ(c.options.block_size, 1020u);
  EXPECT_EQ(c.options.program_capacity, 5);
  EXPECT_EQ(c.options.memory_capacity, 900);
  EXPECT_EQ(c.options.third_value, 12);
  // The value begins with a dash and is still taken as the value of --memory-text, not as another
  // option. It is kept as text because the listing repeats it unchanged.
  EXPECT_EQ(c.options.memory_remaining_text, "-5536");
  EXPECT_EQ(c.options.missing, MissingItem::kNoAnswer);
  EXPECT_EQ(c.options.pace_baud, 300);
  // --pace slows only what the controller sends. Input has a rate of its own, which must stay 0
  // here.
  EXPECT_EQ(c.options.pace_in_baud, 0);
  EXPECT_EQ(c.options.schedule_file, "s.dat");
  EXPECT_FALSE(c.help);
}

TEST(CommandLineTest, DefaultsServeAPseudoTerminal) {
  const ParsedCommandLine parsed = Parse({"--store", "st", "--pty"});
  ASSERT_TRUE(parsed.command) << parsed.error;
  // An empty device is what tells the caller to open a pseudo-terminal.
  EXPECT_TRUE(parsed.command->device.empty());
  EXPECT_EQ(parsed.command->baud, 9600);
  EXPECT_TRUE(parsed.command->options.faults.empty());
}

// --exchange works on the fault options after it, up to the next --exchange. So --wrong-digit to
// --no-answer get exchange 2, and --exchange 0 sets the later ones back to every exchange.
TEST(CommandLineTest, FaultOptionsAndTheirExchange) {
  const ParsedCommandLine parsed =
      Parse({"--store",     "st",    "--nak",         "1",
             "--nak",       "all,3", "--refuse",      "2",
             "--exchange",  "2",     "--wrong-digit", "0",
             "--silent-on", "4",     "--ignore-enq",  "--no-answer",
             "--exchange",  "0",     "--no-block",    "--no-del-after-enq",
             "--after-enq", "0x41",  "--cut",         "1,5",
             "--no-check",  "3",     "--bad-check",   "all",
             "--etb",       "0",     "--after-eot",   "32",
             "--crlf",      "--short", "40",
             "--eot-cut",   "1,21",  "--run-on",      "0,3000"});
  ASSERT_TRUE(parsed.command) << parsed.error;
  // The fields are kind, block, count, byte value and exchange. "all,3" becomes every block with
  // count 3, and a count left out is 1. Byte values may be hexadecimal or decimal, as 0x41 and 32
  // show, and the number given to --short lands in the count.
  const std::vector<Fault> expected = {
      {FaultKind::kNakBlock, 1, 1, 0, 0},
      {FaultKind::kNakBlock, kEveryBlock, 3, 0, 0},
      {FaultKind::kRefuseBlock, 2, 1, 0, 0},
      {FaultKind::kWrongDigit, 0, 1, 0, 2},
      {FaultKind::kSilentOnBlock, 4, 1, 0, 2},
      {FaultKind::kIgnoreEnq, kEveryBlock, 1, 0, 2},
      {FaultKind::kNoAnswer, kEveryBlock, 1, 0, 2},
      {FaultKind::kNoBlock, kEveryBlock, 1, 0, 0},
      {FaultKind::kNoDelAfterEnq, kEveryBlock, 1, 0, 0},
      {FaultKind::kByteAfterEnq, kEveryBlock, 1, 0x41, 0},
      {FaultKind::kSilentInsideBlock, 1, 5, 0, 0},
      {FaultKind::kSilentBeforeCheck, 3, 1, 0, 0},
      {FaultKind::kWrongCheck, kEveryBlock, 1, 0, 0},
      {FaultKind::kEtbEnding, 0, 1, 0, 0},
      {FaultKind::kByteAfterEot, kEveryBlock, 1, 32, 0},
      {FaultKind::kCrLfLines, kEveryBlock, 1, 0, 0},
      {FaultKind::kShortAnswer, kEveryBlock, 40, 0, 0},
      {FaultKind::kEotInsideBlock, 1, 21, 0, 0},
      {FaultKind::kRunOnBlock, 0, 3000, 0, 0},
  };
  // Whole lists are compared, so the faults must also keep the order of the command line.
  EXPECT_EQ(parsed.command->options.faults, expected);
}

TEST(CommandLineTest, HelpNeedsNothingElse) {
  for (const char* help : {"--help", "-h"}) {
    // Neither the missing --store nor the unknown option may turn a call for help into an error.
    const ParsedCommandLine parsed = Parse({help, "--bogus"});
    ASSERT_TRUE(parsed.command) << help;
    EXPECT_TRUE(parsed.command->help) << help;
  }
}

TEST(CommandLineTest, HelpSaysHowToGiveAJobSchedule) {
  const std::string_view usage = UsageText();
  EXPECT_NE(usage.find("DIR/schedule.dat"), std::string_view::npos);
  // The spaces around it tie the match to the option's own entry, so a mention of --schedule in
  // running text is not enough.
  EXPECT_NE(usage.find("  --schedule FILE "), std::string_view::npos);
}

// The rows sit just past the limits: 1021 for a block, 256 for a byte. "1," is refused because a
// comma promises a count, so an empty one does not fall back to 1.
TEST(CommandLineTest, BadArgumentsAreRefusedWithTheReason) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "--store DIR is required"},
      {{"--store"}, "--store needs DIR"},
      {{"--store", "st", "--fast"}, "unknown option --fast"},
      {{"--store", "st", "--pty", "--device", "/dev/ttyS0"},
       "--device and --pty exclude each other"},
      {{"--store", "st", "--block-size", "1021"}, "bad value for --block-size: 1021"},
      {{"--store", "st", "--block-size", "0"}, "bad value for --block-size: 0"},
      {{"--store", "st", "--timeout", "0"}, "bad value for --timeout: 0"},
      {{"--store", "st", "--nak", "x"}, "bad value for --nak: x"},
      {{"--store", "st", "--nak", "1,"}, "bad value for --nak: 1,"},
      {{"--store", "st", "--after-eot", "256"}, "bad value for --after-eot: 256"},
      {{"--store", "st", "--missing", "maybe"}, "bad value for --missing: maybe"},
      {{"--store", "st", "--baud", "-1"}, "bad value for --baud: -1"},
      {{"--store", "st", "--short", "x"}, "bad value for --short: x"},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = Parse(c.args);
    // The command must be absent as well, so a caller can't go on with half-read options.
    EXPECT_FALSE(parsed.command) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace tessaly::sim
