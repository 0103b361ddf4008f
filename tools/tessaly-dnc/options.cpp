/*
 * Turns the command line into one HostOptions, or into one error text. The setters in the kOptions
 * table write into a shared Parser, which also notes the names given, and the checks read both.
 * ParseOptions fixes the order: read the options, settle help and version, split off the command's
 * words, check combinations, apply the machine file, check the command, and last give --sim's
 * words to the simulator's own parser. The first failure ends it. UsageText lists options and
 * exports from the same tables that the parsing uses.
 */
#include "options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <set>
#include <string_view>

#include "cli/option_table.h"
#include "export_table.h"
#include "exit_report.h"
#include "service/machine_config.h"
#include "sim/command_line.h"

namespace tessaly::host {

namespace {

// State for one command line. Nothing resets it, and a refused value may leave its options half
// written, so a failed parse must give them up, as ParseOptions does.
struct Parser {
  HostOptions options;
  std::vector<std::string> sim_args;
  // Tells an option that was typed from one left at its default, which the values alone cannot
  // show: the store has a default directory, yet typing --store without --simulate is an error.
  std::set<std::string_view> given;
  std::string answers_error;  // why --answers was refused
};

// Takes the whole text as one decimal int. from_chars skips no blanks and takes no plus sign, so "
// 7" and "+7" are refused, as is a number beyond int's range. "12x" is refused because the end
// falls short of the text, but out already holds 12 by then, so callers must go by the returned
// bool.
bool ToInt(std::string_view text, int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Reads one number per turn and cuts it off the front: "7,4,0,0" gives baud 7, byte_size 4, parity
// 0 and stop_bits 0. Only the form is checked, not whether a code has a meaning. When a later
// number is refused, the earlier ones are already written.
bool ToLineCodes(std::string_view text, LineCodes& codes) {
  std::array<int*, 4> targets = {&codes.baud, &codes.byte_size, &codes.parity, &codes.stop_bits};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::size_t comma = text.find(',');
    const bool last = i + 1 == targets.size();
    // A comma must follow every number but the last. "7,4,0" fails at its third number, which has
    // none after it, and "7,4,0,0,1" at its fourth, which has one.
    if ((comma == std::string_view::npos) != last) return false;
    // At the last number comma is npos, and substr then takes all that is left.
    if (!ToInt(text.substr(0, comma), *targets[i])) return false;
    text = last ? std::string_view() : text.substr(comma + 1);
  }
  return true;
}

// A single letter, '=' and a directory of at least one character: "a=/mnt/a/" gives the letter 'A'
// and "/mnt/a/". The directory is kept as typed, with no slash added and no look at the disk.
bool ToDriveRoot(std::string_view text, DriveRoot& drive) {
  // The size test comes first so that text[0] and text[1] exist. The cast is needed because
  // isalpha and toupper are undefined for a negative char, which a byte above 127 can be.
  if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return false;
  }
  drive.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  drive.directory = std::string(text.substr(2));
  return true;
}

// Splits at runs of blanks and tabs and knows no quoting, so a value inside --sim cannot hold a
// blank. "--nak 1 --block-size 64" gives four words; empty or blank text gives none.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    start = text.find_first_not_of(" \t", start);
    if (start == std::string_view::npos) return words;
    // No blank follows the last word: find_first_of gives npos, which min cuts down to the text's
    // length. The next search then starts at the end, finds nothing and ends the loop.
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.emplace_back(text.substr(start, end - start));
    start = end;
  }
}

template <std::string HostOptions::*member>
bool SetText(Parser& p, std::string_view value) {
  // An empty value is refused, so a part program extension of none is had by leaving --extension
  // out, not by giving it "".
  p.options.*member = std::string(value);
  return !value.empty();
}

template <int HostOptions::*member>
bool SetInt(Parser& p, std::string_view value) {
  return ToInt(value, p.options.*member);
}

using OptionRow = cli::OptionRow<Parser>;

template <bool HostOptions::*member>
bool SetFlag(Parser& p, std::string_view) {
  // The value is ignored, and no option in the table turns a flag off again.
  p.options.*member = true;
  return true;
}

// Each row has a name, a placeholder for its value (empty for a flag), the help text and a setter
// that returns false to refuse the value. Setters reach the command line's state only through the
// Parser handed to them, so this one constant table can serve any parser.
constexpr std::array kOptions = {
    OptionRow{"--port", "NAME", "port: COM1, a device, socket://H:P or rfc2217://H:P",
               SetText<&HostOptions::port>},
    OptionRow{"--simulate", "", "the built-in controller simulator on a pseudo-tty",
               [](Parser& p, std::string_view) {
                 p.options.simulate = true;
                 return true;
               }},
    OptionRow{"--store", "DIR", "the simulator's memory (default cnc-store/)",
               SetText<&HostOptions::store>},
    OptionRow{"--sim", "\"OPTIONS\"", "cncsim's options, e.g. \"--nak 1 --block-size 64\"",
               [](Parser& p, std::string_view v) {
                 // Only split here: ApplySimOptions checks the words when all options are read,
                 // because --store may come after --sim. A second --sim replaces the words of the
                 // first.
                 p.sim_args = SplitWords(v);
                 return true;
               }},
    OptionRow{"--reaction", "MS", "the simulator reacts MS ms late (default 0)",
               [](Parser& p, std::string_view v) {
                 int ms = 0;
                 // Read into a local so that a refused value leaves reaction_ms alone. "-5" is a
                 // good int and is refused for its sign.
                 if (!ToInt(v, ms) || ms < 0) return false;
                 p.options.reaction_ms = ms;
                 return true;
               }},
    OptionRow{"--line", "B,S,P,T", "fOpenComm's line codes (default 7,4,0,0: 9600 8N2)",
               [](Parser& p, std::string_view v) { return ToLineCodes(v, p.options.line); }},
    OptionRow{"--program-dir", "DIR/", "part programs and setup files (default ./)",
               SetText<&HostOptions::program_dir>},
    OptionRow{"--job-dir", "DIR/", "job schedule files (default ./)", SetText<&HostOptions::job_dir>},
    OptionRow{"--work-dir", "DIR", "the exchange files, one machine's own (default .)",
               SetText<&HostOptions::work_dir>},
    OptionRow{"--extension", "EXT", "part program extension, no dot (default none)",
               SetText<&HostOptions::extension>},
    OptionRow{"--name-format", "N", "0 cuts SETUP.DAT's material to 6 chars (default 1)",
               SetInt<&HostOptions::name_format>},
    OptionRow{"--floppy", "N", "floppy drive: 0 A:, 1 B: (default 0)", SetInt<&HostOptions::floppy>},
    OptionRow{"--comm-type", "N", "0 and 1 transfer programs (default 0)",
               SetInt<&HostOptions::comm_type>},
    OptionRow{"--software-version", "N", "controller software version, stored only (default 0)",
               SetInt<&HostOptions::software_version>},
    OptionRow{"--machine", "FILE", "the machine's TOML file: its port, line, directories",
               SetText<&HostOptions::machine_file>},
    OptionRow{"--drive", "L=DIR/", "where drive L: lies (A: is /media/floppy0/)",
               [](Parser& p, std::string_view v) {
                 DriveRoot drive;
                 if (!ToDriveRoot(v, drive)) return false;
                 // Every --drive applied adds an entry, where the other setters overwrite.
                 p.options.drives.push_back(drive);
                 return true;
               }},
    OptionRow{"--time-scale", "F", "scale the library's time-outs, pauses (default 1)",
               [](Parser& p, std::string_view v) {
                 double factor = 0;
                 const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), factor);
                 p.options.time_scale = factor;
                 // The whole text must be a number above 0: "0", "-1" and "2x" are refused, and
                 // "nan" too, since it does not compare greater than 0.
                 return !v.empty() && error == std::errc() && end == v.data() + v.size() &&
                        factor > 0;
               }},
    OptionRow{"--trace", "FILE", "write every byte on the line, both ways, to FILE",
               SetText<&HostOptions::trace>},
    OptionRow{"--answers", "\"A;B;...\"", "scripted answers to dialogs and questions (below)",
               [](Parser& p, std::string_view v) {
                 ParsedAnswers parsed = ParseAnswers(v);
                 // A setter can only return false, so the reason waits here for ParseOptions to
                 // report.
                 p.answers_error = parsed.error;
                 if (!parsed.error.empty()) return false;
                 p.options.answers = std::move(parsed.answers);
                 return true;
               }},
    OptionRow{"--verbose", "", "show every block of a transfer, not one status line",
               SetFlag<&HostOptions::verbose>},
    OptionRow{"--force", "", "send a program even when it is empty or holds binary bytes",
               SetFlag<&HostOptions::force>},
    OptionRow{"--user", "NAME", "doctor: whose permission to check (default: the service's)",
               SetText<&HostOptions::user>},
    OptionRow{"--system-root", "DIR/",
               "read /dev, /sys, /proc, /run under DIR/ (ports, doctor, holders)",
               SetText<&HostOptions::system_root>},
    OptionRow{"--windows", "", "the library's own windows instead of the terminal",
               SetFlag<&HostOptions::windows>},
    OptionRow{"--json", "", "the export's result as JSON on standard output, the rest on stderr",
               SetFlag<&HostOptions::json>},
    OptionRow{"--demo", "", "run the demo against the simulator (see README)",
               SetFlag<&HostOptions::demo>},
    OptionRow{"--version", "", "show the version", SetFlag<&HostOptions::version>, {}, true},
    OptionRow{"--help", "", "show this text", SetFlag<&HostOptions::help>, "-h", true},
};

// The table bound to one parser; every option applied is noted as given.
std::vector<cli::OptionSpec> BoundOptions(Parser& parser) {
  // The set keeps a view of the name, not a copy, so the name must outlive the parser.
  return cli::Bind<Parser>(kOptions, parser,
                           [](Parser& p, std::string_view name) { p.given.insert(name); });
}

ParsedOptions Failure(std::string error) { return ParsedOptions{std::nullopt, std::move(error)}; }

// The simulator's options, checked by its own parser.
std::optional<std::string> ApplySimOptions(Parser& parser) {
  for (const std::string& word : parser.sim_args) {
    // Words are compared whole wherever they stand, whether as an option or as another option's
    // value. --store is among them because the host adds its own below.
    if (word == "--store" || word == "--device" || word == "--pty" || word == "--baud" ||
        word == "--log" || word == "--help") {
      return "--sim takes the controller's options only, not " + word;
    }
  }
  std::vector<std::string> args = parser.sim_args;
  // Added with or without --sim, so options.sim is filled on every command line that gets this
  // far. Without --sim, the simulator's parser sees just --store and its directory.
  args.insert(args.end(), {"--store", parser.options.store});
  const sim::ParsedCommandLine parsed = sim::ParseCommandLine(args);
  if (!parsed.command) return "--sim: " + parsed.error;
  parser.options.sim = parsed.command->options;
  return std::nullopt;
}

std::optional<std::string> CheckDemo(const Parser& parser) {
  // The set is sorted, so the name reported is the first in alphabetical order, not the first
  // typed: with --trace and --port it is --port. --time-scale may stand because main hands it to
  // RunDemo.
  for (const std::string_view name : parser.given) {
    if (name != "--demo" && name != "--time-scale") return "--demo takes no " + std::string(name);
  }
  if (!parser.options.command.empty()) return "--demo runs no export";
  return std::nullopt;
}

// With --machine, the doctor looks at the port of the machine's file.
std::optional<std::string> CheckPortTool(const HostOptions& options) {
  const bool doctor = options.command == kDoctorCommand;
  const bool machine = !options.machine_file.empty();
  // One argument is expected for doctor without a machine file, none otherwise. "doctor COM1" has
  // 1 of 1 and passes; with --machine the same words have 1 of 0 and are refused.
  if (options.arguments.size() == (doctor && !machine ? 1 : 0)) return std::nullopt;
  if (!doctor) return "ports takes no arguments";
  return machine ? "doctor --machine takes no PORT: " + options.machine_file + " gives it"
                 : "doctor takes 1 argument: PORT";
}

std::optional<std::string> CheckCommand(const Parser& parser) {
  const HostOptions& options = parser.options;
  if (options.command.empty()) return "no export given (see --help)";
  if (parser.given.contains("--user") && options.command != kDoctorCommand) {
    return "--user goes with doctor";
  }
  // Asked before FindExport, because ports and doctor have argument rules of their own and are not
  // held to those of an export.
  if (IsPortTool(options.command)) return CheckPortTool(options);
  const ExportCommand* command = FindExport(options.command);
  if (command == nullptr) return "unknown export " + options.command + " (see --help)";
  if (auto why = CheckArguments(*command, options.arguments)) return why;
  // The port may have come from the machine file, which ParseOptions applies before this check. An
  // export that does not need the line passes without a port.
  if (command->needs_line && options.port.empty() && !options.simulate) {
    return options.command + " talks to the controller: give --port NAME or --simulate";
  }
  return std::nullopt;
}

// Runs for a demo as well, and before CheckDemo: "--demo --store d" fails here, with the message
// about --simulate.
std::optional<std::string> CheckLine(const Parser& parser) {
  const auto given = [&parser](std::string_view name) { return parser.given.contains(name); };
  if (given("--port") && given("--simulate")) return "--port and --simulate exclude each other";
  if (given("--windows") && given("--answers")) {
    return "--windows and --answers exclude each other: a person answers the windows";
  }
  if ((given("--store") || given("--sim") || given("--reaction")) && !given("--simulate")) {
    return "--store, --sim and --reaction need --simulate";
  }
  return std::nullopt;
}

// The options a machine file takes the place of: one file per machine is
// the one truth, so they are not given beside it.
constexpr std::array<std::string_view, 11> kMachineFileOptions = {
    "--port",      "--simulate", "--line",   "--work-dir",  "--program-dir",     "--job-dir",
    "--extension", "--name-format", "--floppy", "--comm-type", "--software-version"};

// A setting that ApplyMachineFile copies and that has an option must have that option in the list
// above, or the file would silently overwrite what was typed. --simulate is listed although
// nothing is copied for it; that also shuts out --store, --sim and --reaction, which CheckLine
// lets stand only beside --simulate.
std::optional<std::string> CheckMachineFile(const Parser& parser) {
  for (const std::string_view name : kMachineFileOptions) {
    if (!parser.given.contains(name)) continue;
    return "--machine and " + std::string(name) + " exclude each other: " +
           parser.options.machine_file + " gives the port, the line and the directories; " +
           "change it there, or leave out --machine";
  }
  return std::nullopt;
}

// The settings of the machine file, as the options would give them;
// nothing, or the file's error.
std::optional<std::string> ApplyMachineFile(HostOptions& options) {
  const service::LoadedConfig<service::MachineConfig> loaded =
      service::LoadMachineConfig(options.machine_file);
  // A refused file returns before the first assignment, so options are either untouched or have
  // all the settings below.
  if (!loaded.config) return loaded.error;
  const service::MachineConfig& machine = *loaded.config;
  // The machine's name has no option of its own. RecordTransfers opens the library under it.
  options.machine = machine.machine;
  options.port = machine.port;
  options.line = machine.line;
  options.work_dir = machine.work_dir;
  options.program_dir = machine.program_dir;
  options.job_dir = machine.job_dir;
  options.extension = machine.extension;
  options.name_format = machine.name_format;
  options.floppy = machine.floppy;
  options.comm_type = machine.comm_type;
  options.software_version = machine.software_version;
  return std::nullopt;
}

}  // namespace

bool IsPortTool(std::string_view command) {
  return command == kPortsCommand || command == kDoctorCommand;
}

ParsedOptions ParseOptions(std::span<const std::string> args) {
  Parser parser;
  const cli::ParseResult parsed =
      cli::Parse(BoundOptions(parser), args, cli::Words::kAfterOptions);
  // Goes before the parser's own error, which can know only that the value was refused, not why.
  if (!parser.answers_error.empty()) return Failure("--answers: " + parser.answers_error);
  if (!parsed.error.empty()) return Failure(parsed.error);
  // Comes before the checks on combinations, so --help beside an incomplete command line still
  // gets its text. The words after the options are not looked at.
  if (parser.options.help || parser.options.version) return ParsedOptions{parser.options, {}};
  if (!parsed.words.empty()) {
    parser.options.command = parsed.words.front();
    parser.options.arguments.assign(parsed.words.begin() + 1, parsed.words.end());
  }
  if (auto why = CheckLine(parser)) return Failure(*why);
  if (parser.given.contains("--machine")) {
    // The clash check needs only the names given, so it goes first and no file is read for a
    // command line that is refused anyway.
    if (auto why = CheckMachineFile(parser)) return Failure(*why);
    if (auto error = ApplyMachineFile(parser.options)) {
      // The true marks an error from the machine file: main prints it bare, without the program's
      // name in front or the pointer to --help.
      return ParsedOptions{std::nullopt, std::move(*error), true};
    }
  }
  // The two have opposite rules: CheckDemo refuses a command, CheckCommand refuses the lack of
  // one.
  if (auto why = parser.options.demo ? CheckDemo(parser) : CheckCommand(parser)) {
    return Failure(*why);
  }
  if (auto why = ApplySimOptions(parser)) return Failure(*why);
  return ParsedOptions{parser.options, {}};
}

LibraryFiles FilesOf(const HostOptions& options) {
  // Filled by position, so the order must stay that of LibraryFiles: program directory, extension,
  // job directory, work directory.
  return {options.program_dir, options.extension, options.job_dir, options.work_dir};
}

std::string UsageText() {
  std::string usage =
      "usage: tessaly-dnc (--port NAME | --simulate) [options...] EXPORT [ARGS...]\n"
      "       tessaly-dnc --machine FILE [options...] EXPORT [ARGS...]\n"
      "       tessaly-dnc [options...] EXPORT [ARGS...]      (exports without the line)\n"
      "       tessaly-dnc --demo [--time-scale F]\n"
      "       tessaly-dnc [--system-root DIR/] (ports | doctor PORT)\n"
      "       tessaly-dnc --machine FILE [--user NAME] doctor\n"
      "       tessaly-dnc journal (--work-dir DIR | --machine FILE) [--since TIME] [--json]\n"
      "       tessaly-dnc remote --broker URL --prefix P --machine NAME OP [FIELD=VALUE...]\n"
      "Calls GetCurrentWorkingDirectory, SetupConfig and fOpenComm, runs one export of\n"
      "libtessalydnc, then fCloseComm. Dialogs and messages are shown here; questions\n"
      "are asked here, or answered by --answers.\n\n"
      "options:\n";
  // Listing the table takes a bound parser; nothing is parsed into this one.
  Parser unused;
  usage += cli::OptionLines(BoundOptions(unused), 27);
  usage += "\nexports:\n";
  for (const ExportCommand& command : ExportCommands()) {
    std::string line = "  " + std::string(command.name);
    if (!command.arguments.empty()) line += ' ' + std::string(command.arguments);
    if (command.needs_line) {
      // Pads so that the notes line up at column 46, with at least one blank: a line of 30
      // characters grows to 46, one of 50 to 51.
      line.resize(std::max<std::size_t>(line.size() + 1, 46), ' ');
      line += "(needs the line)";
    }
    usage += line + '\n';
  }
  usage +=
      "\nthe serial ports of this machine (no library call):\n"
      "  ports                   each port: device, /dev/serial/by-id name, driver,\n"
      "                          USB vendor and product, who holds it\n"
      "  doctor PORT             what keeps PORT from working, and what to do about it\n"
      "                          (--machine FILE: its port, checked for the user its\n"
      "                          service runs as, or --user NAME)\n";
  // Written by hand, unlike the option and export lists, so a change in the answers that
  // ParseAnswers takes has to be made here too.
  usage +=
      "\nanswers (--answers, or typed at a prompt), separated by ';' (\\; inside a value):\n"
      "  yes, no, ok, cancel      a question's button; ok (or save) presses OK, Save,\n"
      "                           Receive or Delete in a dialog, cancel its Cancel\n"
      "  number=N                 the program number dialog: types N (0 to 9999, else\n"
      "                           refused), presses OK\n"
      "  select=LIST              the directory selection: marks the lines, presses\n"
      "                           Receive/Delete; LIST is line numbers from 0, program\n"
      "                           names, or all, e.g. select=0,2 or select=O0042\n"
      "  file=PATH                a file-open request: this file\n"
      "  job=N                    the job file chooser: types N, presses OK\n"
      "  jobs=LIST                the job schedule editor: marks the jobs (1 to 18),\n"
      "                           presses Edit Jobs, e.g. jobs=1,3\n"
      "  FIELD=TEXT               types TEXT into a field and leaves the dialog open:\n"
      "                           a setup editor field (customer, part, programmer,\n"
      "                           due-date, next-operation, clamp-1 to clamp-4,\n"
      "                           clamp-type, size-x, size-y, thickness, material,\n"
      "                           comments, required-parts, parts-per-sheet,\n"
      "                           required-sheets, multi-part, unit, hours, minutes,\n"
      "                           seconds; the check boxes block-delete, optional-stop,\n"
      "                           reposition, override take on/off; lists take an\n"
      "                           item, e.g. unit=Metric), a job entry editor field\n"
      "                           (program, priority, sheets, stop N/Y, hours,\n"
      "                           minutes, seconds), or a control by its id,\n"
      "                           e.g. 1020=ACME\n"
      "A question takes the next answer; a dialog takes answers up to the first that\n"
      "ends it. With no answer left the terminal is asked; when standard input is not a\n"
      "terminal, the safe answer is given (No, Cancel). The directory view is\n"
      "acknowledged by itself.\n\n";
  usage += ExitStatusText();
  return usage;
}

}  // namespace tessaly::host
