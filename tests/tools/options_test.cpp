// The host's command line: what it configures, and the usage errors it
// stops with before anything is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "support/temp_dir.h"

namespace tessaly::host {
namespace {

// The list holds the words after the program's name, so its first word is already an option or the
// export. A result without options carries the reason in error, which the tests below print when
// they expected success.
ParsedOptions Parse(std::vector<std::string> args) { return ParseOptions(args); }

// Where the test of the defaults below pins a value, this one gives another (name_format 0 against
// 1, comm_type 3 against 0), so an option that is read but then dropped fails here.
TEST(OptionsTest, EveryOptionReachesTheConfiguration) {
  const ParsedOptions parsed =
      Parse({"--simulate", "--store", "s/", "--reaction", "20", "--program-dir", "p/",
             "--job-dir", "j/", "--extension", "NC", "--name-format", "0", "--floppy", "1",
             "--comm-type", "3", "--software-version", "5", "--line", "8,4,0,1", "--drive",
             "a=/mnt/fd/", "--time-scale", "0.5", "--answers", "yes;ok", "SendProgramAndSetup",
             "O0042"});
  // Must stop the test: the next line dereferences the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(parsed.options) << parsed.error;
  const HostOptions& o = *parsed.options;
  EXPECT_TRUE(o.simulate);
  EXPECT_EQ(o.store, "s/");
  EXPECT_EQ(o.reaction_ms, 20);
  EXPECT_EQ(o.program_dir, "p/");
  EXPECT_EQ(o.job_dir, "j/");
  EXPECT_EQ(o.extension, "NC");
  EXPECT_EQ(o.name_format, 0);
  EXPECT_EQ(o.floppy, 1);
  EXPECT_EQ(o.comm_type, 3);
  EXPECT_EQ(o.software_version, 5);
  EXPECT_EQ(o.line, (LineCodes{8, 4, 0, 1}));
  // The drive letter is given in lower case and comes out in upper case; what follows the "=" is
  // its root.
  EXPECT_EQ(o.drives, (std::vector<DriveRoot>{{'A', "/mnt/fd/"}}));
  // 0.5 has an exact binary form, so comparing for equality holds; a value such as 0.1 would hang
  // on how it is parsed.
  EXPECT_EQ(o.time_scale, 0.5);
  // The answers are split at the semicolon and keep their order. The two strings of an answer stay
  // empty for plain words such as these.
  EXPECT_EQ(o.answers,
            (std::vector<Answer>{{AnswerKind::kYes, "", ""}, {AnswerKind::kOk, "", ""}}));
  EXPECT_EQ(o.command, "SendProgramAndSetup");
  EXPECT_EQ(o.arguments, std::vector<std::string>{"O0042"});
}

TEST(OptionsTest, HostFlagsAndPortTools) {
  const ParsedOptions flags =
      Parse({"--simulate", "--verbose", "--force", "SendProgramAndSetup", "O1"});
  ASSERT_TRUE(flags.options) << flags.error;
  EXPECT_TRUE(flags.options->verbose);
  EXPECT_TRUE(flags.options->force);
  // The doctor gets its port as an argument, so it needs neither --port nor --simulate, unlike an
  // export that talks to the controller.
  const ParsedOptions doctor = Parse({"--system-root", "fake/", "doctor", "/dev/ttyUSB0"});
  ASSERT_TRUE(doctor.options) << doctor.error;
  EXPECT_EQ(doctor.options->system_root, "fake/");
  EXPECT_EQ(doctor.options->command, "doctor");
  EXPECT_EQ(doctor.options->arguments, std::vector<std::string>{"/dev/ttyUSB0"});
  // Neither list names an export, and the second goes on with an option that is a usage error
  // elsewhere: asking for help or the version wins over both.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, std::vector<std::string>{"--version", "--bogus"}}) {
    const ParsedOptions parsed = Parse(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_TRUE(parsed.options->help || parsed.options->version) << args[0];
  }
}

TEST(OptionsTest, DefaultsLeaveTheLibraryAsAHostWouldSetItUp) {
  // The port is given because ReceiveDirectory is refused without a line; what is checked below it
  // was left out.
  const ParsedOptions parsed = Parse({"--port", "COM1", "ReceiveDirectory"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const HostOptions& o = *parsed.options;
  EXPECT_EQ(o.port, "COM1");
  EXPECT_EQ(o.line, (LineCodes{7, 4, 0, 0}));
  EXPECT_EQ(o.program_dir, "./");
  EXPECT_EQ(o.job_dir, "./");
  EXPECT_EQ(o.extension, "");
  EXPECT_EQ(o.name_format, 1);
  EXPECT_EQ(o.comm_type, 0);
  // Unset, not 1: whoever uses the options can tell "not given" from a factor that was asked for.
  EXPECT_FALSE(o.time_scale);
  EXPECT_FALSE(o.answers);  // the person at the terminal is asked
}

TEST(OptionsTest, WordsAfterTheExportAreItsArguments) {
  // The same kind of word before the export would be an unknown option; once the export is found,
  // nothing after it is read as an option.
  const ParsedOptions after = Parse({"--simulate", "SendProgramAndSetup", "--odd"});
  ASSERT_TRUE(after.options) << after.error;
  EXPECT_EQ(after.options->arguments, std::vector<std::string>{"--odd"});
  // The "--" ends the options, so the next word is the export. --store behind it is an argument
  // and does not call for --simulate.
  const ParsedOptions dashes = Parse({"--", "IsDirectoryExist", "--store"});
  ASSERT_TRUE(dashes.options) << dashes.error;
  EXPECT_EQ(dashes.options->command, "IsDirectoryExist");
}

TEST(OptionsTest, SimulatorOptionsGoThroughItsOwnParser) {
  // The single string is split at blanks, and the leading and doubled ones must not yield empty
  // words, which would be taken for arguments.
  const ParsedOptions parsed =
      Parse({"--simulate", "--sim", " --nak 1,2  --block-size 64", "ReceiveDirectory"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->sim.block_size, 64u);
  // Stops here if the list is empty, since the next lines index its first element.
  ASSERT_EQ(parsed.options->sim.faults.size(), 1u);
  EXPECT_EQ(parsed.options->sim.faults[0].kind, sim::FaultKind::kNakBlock);
  EXPECT_EQ(parsed.options->sim.faults[0].count, 2);
}

TEST(OptionsTest, ExportsThatNeedNoLineRunWithoutOne) {
  // Besides exports that work on files, the demo and the help stand here: none of them may run
  // into the error that asks for --port or --simulate.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"EditSetup", "O0042"},
        std::vector<std::string>{"RenameToVeldaii", "C:\\PARTS\\O1.NC", "O1", "1"},
        std::vector<std::string>{"--demo"}, std::vector<std::string>{"--demo", "--time-scale", "1"},
        std::vector<std::string>{"--help", "--bogus"}}) {
    // The second Parse runs only when the check fails, to fetch the message.
    EXPECT_TRUE(Parse(args).options) << args[0] << ": " << Parse(args).error;
  }
}

// One file per machine serves the service and the terminal host: each of
// its keys sets what its option would; what it does not give keeps the
// file's default (the option's, but for the extension "NC"), and options it
// does not stand for are taken beside it.
TEST(OptionsTest, TheMachineFileTakesThePlaceOfTheLineAndLibraryOptions) {
  test_support::TempDir dir;
  // work_dir and program_dir lack the closing slash and job_dir has it; all three must come out
  // with exactly one, as "w/", "p/" and "j/".
  dir.Write("press07.toml",
            "machine = \"press07\"\nport = \"socket://devserver:4001\"\nline = [8, 4, 2, 1]\n"
            "work_dir = \"w\"\nprogram_dir = \"p\"\njob_dir = \"j/\"\nextension = \"NC\"\n"
            "name_format = 0\nfloppy = 1\ncomm_type = 3\nsoftware_version = 5\n");
  // Gives no line, extension or name format, so that the defaults of these keys show.
  dir.Write("press08.toml", "machine = \"press08\"\nport = \"COM2\"\nwork_dir = \"w\"\n"
                            "program_dir = \"p\"\njob_dir = \"j\"\n");
  const ParsedOptions parsed = Parse({"--machine", dir.path() + "press07.toml", "--time-scale",
                                      "0.5", "--answers", "yes", "ReceiveDirectory"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const HostOptions& o = *parsed.options;
  EXPECT_EQ(o.port, "socket://devserver:4001");
  EXPECT_EQ(o.line, (LineCodes{8, 4, 2, 1}));
  EXPECT_EQ(o.work_dir, "w/");
  EXPECT_EQ(o.program_dir, "p/");
  EXPECT_EQ(o.job_dir, "j/");
  EXPECT_EQ(o.extension, "NC");
  EXPECT_EQ(o.name_format, 0);
  EXPECT_EQ(o.floppy, 1);
  EXPECT_EQ(o.comm_type, 3);
  EXPECT_EQ(o.software_version, 5);
  EXPECT_EQ(o.time_scale, 0.5);
  const ParsedOptions defaults = Parse({"--machine", dir.path() + "press08.toml", "ReceiveDirectory"});
  ASSERT_TRUE(defaults.options) << defaults.error;
  EXPECT_EQ(defaults.options->line, (LineCodes{7, 4, 0, 0}));
  EXPECT_EQ(defaults.options->extension, "NC");
  EXPECT_EQ(defaults.options->name_format, 1);
  // A missing file is reported as path:line:column like a mistake inside one, and in_machine_file
  // tells it from an error of the command line.
  const ParsedOptions faulty = Parse({"--machine", dir.path() + "none.toml", "ReceiveDirectory"});
  EXPECT_FALSE(faulty.options);
  EXPECT_TRUE(faulty.in_machine_file);
  EXPECT_EQ(faulty.error, dir.path() + "none.toml:1:1: File could not be opened for reading");
}

TEST(OptionsTest, UsageErrorsSayWhatIsWrong) {
  // Rows about an option's value use --demo or EditSetup, which need no line, so that the missing
  // port is not the error found. For RenameToVeldaii the count of arguments is right, and only
  // then does the last one's number matter.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no export given (see --help)"},
      {{"Foo"}, "unknown export Foo (see --help)"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--simulate", "SendProgramAndSetup"}, "SendProgramAndSetup takes 1 argument: PROGRAM"},
      {{"--simulate", "ReceiveDirectory", "x"}, "ReceiveDirectory takes no arguments"},
      {{"RenameToVeldaii", "a", "b", "x"}, "RenameToVeldaii: x is not a number"},
      {{"ReceiveDirectory"},
       "ReceiveDirectory talks to the controller: give --port NAME or --simulate"},
      {{"--port", "COM1", "--simulate", "ReceiveDirectory"},
       "--port and --simulate exclude each other"},
      {{"--store", "s/", "EditSetup", "O1"}, "--store, --sim and --reaction need --simulate"},
      {{"--time-scale"}, "--time-scale needs F"},
      {{"--time-scale", "0", "--demo"}, "bad value for --time-scale: 0"},
      {{"--time-scale", "fast", "--demo"}, "bad value for --time-scale: fast"},
      {{"--line", "7,4,0", "EditSetup", "O1"}, "bad value for --line: 7,4,0"},
      {{"--drive", "1=/x/", "EditSetup", "O1"}, "bad value for --drive: 1=/x/"},
      {{"--answers", "yes;maybe", "--demo"}, "--answers: unknown answer \"maybe\""},
      {{"--demo", "--port", "COM1"}, "--demo takes no --port"},
      {{"--demo", "EditSetup", "O1"}, "--demo runs no export"},
      {{"--simulate", "--sim", "--store x", "ReceiveDirectory"},
       "--sim takes the controller's options only, not --store"},
      {{"--simulate", "--sim", "--bogus", "ReceiveDirectory"}, "--sim: unknown option --bogus"},
      {{"doctor"}, "doctor takes 1 argument: PORT"},
      {{"ports", "x"}, "ports takes no arguments"},
      {{"--user", "tessaly", "ports"}, "--user goes with doctor"},
      {{"--user", "tessaly", "--simulate", "ReceiveDirectory"}, "--user goes with doctor"},
      {{"-x", "ports"}, "unknown option -x"},
  };
  for (const auto& [args, error] : cases) {
    const ParsedOptions parsed = Parse(args);
    EXPECT_FALSE(parsed.options) << error;
    // The whole message is compared, so a change of wording has to be made here as well.
    EXPECT_EQ(parsed.error, error);
  }
}

}  // namespace
}  // namespace tessaly::host
