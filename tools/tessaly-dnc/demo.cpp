/*
 * Runs a round trip against the simulated controller: writes a sample program, makes its setup
 * data, sends both, lists the controller's directory and receives the program into another folder.
 * RunDemo owns the answers, the driver and the export's file settings, and hands them to the steps
 * as one Console. Run loads a step's scripted answers and carries out one export. The steps then
 * check the files on disk, and a failed check throws DemoFailure, which RunDemo turns into status
 * 1. Their order matters, since later steps use the files that earlier ones left.
 */
#include "demo.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "answer_source.h"
#include "console_driver.h"
#include "console_text.h"
#include "export_run.h"
#include "export_table.h"
#include "files.h"
#include "platform/file_system.h"
#include "session.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

// The folder names end in a slash because paths are made by plain concatenation, such as
// tessaly-demo/programs/ + O0042 + . + NC.
const std::string kRoot = "tessaly-demo/";
const std::string kPrograms = kRoot + "programs/";
const std::string kReceived = kRoot + "received/";
const std::string kStore = kRoot + "cnc-store/";
const std::string kExtension = "NC";
const std::string kProgram = "O0042";

// The demo's folders, on this machine's disk.
platform::RealFileSystem& DemoFiles() {
  // Declared before the file system built from it, so it is constructed first and destroyed last.
  static const platform::DriveMap drives;
  static platform::RealFileSystem files(drives);
  return files;
}

// Twelve brackets nested on one sheet, four mounting holes and one square
// cut-out each, as the CAM system would write the program.
std::string SampleProgram() {
  std::string text =
      "O0042 (BRACKET)\n"
      "(ACME FABRICATION, CRS 0.060 SHEET 48.000 X 96.000)\n"
      "(12 PARTS 10.000 X 12.000, 4 X 3)\n"
      "G70 G90\n"
      "G92 X50.000 Y20.000\n";
  const auto punch = [&text](double x, double y) {
    char line[32];
    std::snprintf(line, sizeof line, "X%.3f Y%.3f\n", x, y);
    text += line;
  };
  const auto each_part = [](const auto& action) {
    for (int row = 0; row < 3; ++row) {
      // A pitch of 11.5 by 13.5 leaves 1.5 between parts of 10 by 12. The last part starts at
      // X35.5 Y28.0 and ends at X45.5 Y40.0, inside the 48 by 96 sheet.
      for (int column = 0; column < 4; ++column) action(1.0 + column * 11.5, 1.0 + row * 13.5);
    }
  };
  text += "T101 (0.250 ROUND)\n";
  each_part([&punch](double x, double y) {
    // The holes lie 1.0 in from both edges at each corner. The first part starts at 1.0, 1.0, so
    // its first hole is X2.000 Y2.000; twelve parts give 48 holes.
    for (const auto& [dx, dy] : {std::pair{1.0, 1.0}, {9.0, 1.0}, {9.0, 11.0}, {1.0, 11.0}}) {
      punch(x + dx, y + dy);
    }
  });
  text += "T212 (1.000 SQUARE)\n";
  // An offset of 5.0, 6.0 is the middle of a 10 by 12 part, so the first cut-out is at X6.000
  // Y7.000.
  each_part([&punch](double x, double y) { punch(x + 5.0, y + 6.0); });
  return text + "G28\nM30\n";
}

// The setup editor's answers: yes to making new setup data, the sheet and
// the order, then Save.
constexpr std::string_view kSetupAnswers =
    "yes;customer=ACME FABRICATION;part=BRACKET;programmer=J. RIVERA;due-date=12/31/26;"
    "material=CRS;thickness=0.060;size-x=48.000;size-y=96.000;clamp-1=10.000;clamp-2=40.000;"
    "required-parts=120;parts-per-sheet=12;required-sheets=10;minutes=25;save";

// The simulated controller is as quick as the pseudo-terminal allows; this
// much delay in looking at the line lets the blocks be seen going by.
constexpr int kDemoReactionMs = 20;

// Receiving: mark O0042, and yes should an earlier copy be there.
constexpr std::string_view kReceiveAnswers = "select=O0042;yes";

// Thrown by Require and caught in RunDemo, so a step can stop the demo from any depth without
// passing a status back.
struct DemoFailure {
  std::string what;
};

std::vector<Answer> Script(std::string_view text) { return ParseAnswers(text).answers; }

void Step(const std::string& title) {
  Say("");
  Say(title);
}

// The text's lines, or its first `most` lines and how many more it has.
void SayText(const std::string& text, std::size_t most = SIZE_MAX) {
  const std::vector<std::string> lines = PrintableLines(text);
  for (std::size_t i = 0; i < lines.size() && i < most; ++i) Say("   | " + lines[i]);
  if (lines.size() > most) Say("   | ... (" + std::to_string(lines.size() - most) + " more lines)");
}

// Empties the demo's own folders, so that every run starts alike.
void ClearFiles(const std::string& directory) {
  // Subfolders stay, because FilesIn leaves directories out.
  for (const std::string& path : FilesIn(directory, "*")) DemoFiles().RemoveFile(path);
}

void Require(bool condition, const std::string& what) {
  if (!condition) throw DemoFailure{what};
}

void RequireFile(const std::string& path) {
  Require(DemoFiles().PathExists(path), "expected " + path + ", which was not written");
}

void RequireSameProgram(const std::string& path) {
  // Both files are read back from disk and compared byte for byte, so a changed line end counts as
  // a difference too. A file that cannot be read also stops the demo.
  const std::optional<std::string> bytes = ReadFile(path);
  Require(bytes.has_value(), "cannot read " + path);
  const std::optional<std::string> sent = ReadFile(kPrograms + kProgram + "." + kExtension);
  Require(sent.has_value() && *bytes == *sent, path + " differs from the program sent");
}

void SayFile(const std::string& path) {
  const std::optional<std::string> bytes = ReadFile(path);
  Say("   " + Printable(path) + "  (" + std::to_string(bytes ? bytes->size() : 0) + " bytes)");
}

void ListFiles(const std::string& directory) {
  for (const std::string& path : FilesIn(directory, "*")) SayFile(path);
}

// The sending and receiving steps differ only in program_dir; the store, job folder and extension
// are the same, so what was sent can be found again.
HostOptions DemoOptions(double time_scale, const std::string& program_dir) {
  HostOptions options;
  options.simulate = true;
  options.store = kStore;
  options.program_dir = program_dir;
  options.job_dir = kRoot;
  options.extension = kExtension;
  options.time_scale = time_scale;
  options.reaction_ms = kDemoReactionMs;
  return options;
}

// The demo's answers, the driver that gives them, and the files of the
// export it runs (its status line measures them).
struct Console {
  // The members are references to RunDemo's own objects, which must outlive the Console.
  AnswerSource& answers;
  ConsoleDriver& driver;
  LibraryFiles& files;
};

void Run(Console& console, const HostOptions& options, std::string_view script, const char* name,
         std::vector<std::string> arguments) {
  // Replaces the script for this one export. An empty script, as for sending, supplies no answers.
  console.answers.SetScript(Script(script));
  // This assigns through the reference, so the object captured by RunDemo's measure_of changes as
  // well, and the status line measures the files of this export.
  console.files = FilesOf(options);
  // FindExport's result is used without a test, so `name` must be an export in the table.
  RunExport(console.files, *FindExport(name), arguments, &console.driver);
}

void WriteSampleProgram() {
  const std::string path = kPrograms + kProgram + "." + kExtension;
  auto file = DemoFiles().Open(path, "w");  // DOS text: CR LF line ends
  const std::string program = SampleProgram();
  // Close is part of the condition because buffered data may fail to reach the disk only then.
  Require(file != nullptr && file->Write(program) && file->Close(), "cannot write " + path);
  Step("1. The sample part program " + path + " (" +
       std::to_string(ReadFile(path).value_or("").size()) + " bytes, DOS line ends):");
  // Eight lines show the five header lines, the first tool and its first two holes.
  SayText(program, 8);
}

void MakeSetupData(Console& console, const HostOptions& options) {
  Step("2. Its setup data, made with the library's setup editor (EditSetup):");
  // The program must already be written, since its name is the argument here and its setup files
  // are expected beside it.
  Run(console, options, kSetupAnswers, "EditSetup", {kProgram});
  RequireFile(kPrograms + kProgram + ".SET");
  RequireFile(kPrograms + kProgram + ".GMT");
}

void SendProgram(Console& console, const HostOptions& options) {
  Step("3. Sending it to the simulated controller (SendProgramAndSetup):");
  Run(console, options, "", "SendProgramAndSetup", {kProgram});
  RequireSameProgram(kStore + "programs/" + kProgram);
  // The controller's setup file swaps the leading letter for S: O0042 is kept as S0042.
  RequireFile(kStore + "setup/S" + kProgram.substr(1));
  Say("   the controller now holds:");
  ListFiles(kStore + "programs/");
  ListFiles(kStore + "setup/");
}

void ShowDirectory(Console& console, const HostOptions& options) {
  Step("4. The controller's directory (ReceiveDirectory):");
  Run(console, options, "", "ReceiveDirectory", {});
  // No folder in front: the exchange file is in the current directory, not under tessaly-demo/.
  RequireFile("CNCDIR.DAT");
}

void ReceiveProgram(Console& console, double time_scale) {
  Step("5. Receiving O0042 back into " + kReceived + " (ReceiveProgramAndSetup):");
  const HostOptions options = DemoOptions(time_scale, kReceived);
  // The library must be configured again before the export. It would otherwise still use the
  // folder the program was sent from, and the check below would find no copy in the receiving
  // folder.
  ConfigureLibrary(options);
  Run(console, options, kReceiveAnswers, "ReceiveProgramAndSetup", {});
  // The receiving folder was emptied at the start, so a copy found here comes from this run.
  RequireSameProgram(kReceived + kProgram + "." + kExtension);
  RequireFile(kReceived + kProgram + ".SET");
}

void ShowResults() {
  Step("6. The files the demo wrote:");
  ListFiles(kPrograms);
  ListFiles(kReceived);
  ListFiles(kStore + "programs/");
  ListFiles(kStore + "setup/");
  for (const char* exchange : {"CNCDIR.DAT", "SETUP.DAT"}) SayFile(exchange);
  const std::string received = kReceived + kProgram + "." + kExtension;
  Say("");
  Say("The received program " + received + ", identical to the one sent:");
  SayText(ReadFile(received).value_or(""));
}

}  // namespace

int RunDemo(double time_scale) {
  Say("TESSALYDNC demo: part program " + kProgram +
      " with its setup data goes to a simulated controller and comes back.");
  for (const std::string& directory : {kPrograms, kReceived}) {
    DemoFiles().MakeDirectories(directory);
    ClearFiles(directory);
  }
  // Emptied so that the checks after sending cannot be satisfied by files of an earlier run.
  ClearFiles(kStore + "programs/");
  ClearFiles(kStore + "setup/");

  // The demo answers every question itself; it never waits for a person.
  AnswerSource answers({}, false);
  ExitReport report;
  ConsoleDriver::Setup setup;
  setup.progress = ProgressMode::kVerbose;  // every block, as the README shows it
  // Declared before the driver, whose callback refers to it, so it outlives the driver. The values
  // given here only stand until Run sets those of each export.
  LibraryFiles files = FilesOf(DemoOptions(1, kPrograms));
  setup.measure_of = [&files](const CommView& view, const ConsoleDriver& driver) {
    return MeasureStep(files, view, driver);
  };
  ConsoleDriver driver(answers, report, std::move(setup));
  Console console{answers, driver, files};
  try {
    WriteSampleProgram();
    const HostOptions options = DemoOptions(time_scale, kPrograms);
    ConfigureLibrary(options);
    // Editing setup data happens before the line is opened, since it works on files alone.
    MakeSetupData(console, options);
    {
      Say("");
      // The line lives only in this block, so it is closed before the results are listed, and also
      // when a step throws.
      const std::unique_ptr<OpenLine> line = OpenLine::Open(options);
      Require(line != nullptr, "the simulated line could not be opened");
      SendProgram(console, options);
      ShowDirectory(console, options);
      ReceiveProgram(console, time_scale);
    }
    ShowResults();
  } catch (const DemoFailure& failure) {
    Say("");
    Say("demo stopped: " + Printable(failure.what));
    return 1;
  }
  Say("");
  Say("demo complete.");
  return 0;
}

}  // namespace tessaly::host
