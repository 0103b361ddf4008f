#include "export_run.h"

#include "console_text.h"
#include "local_paths.h"
#include "program_check.h"
#include "step_size.h"
#include "terminal.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly::host {

namespace {

// Enough of the directory file for its header, whatever follows it.
constexpr std::size_t kDirectoryHeaderBytes = 4096;

// The size, and a warning when the controller is known to lack the room:
// it would refuse the program with nothing but an EOT.
void SayProgramSize(const LibraryFiles& files, const std::string& name) {
  const std::string path = ProgramPath(files, name);
  const std::optional<FileState> state = StateOf(path);
  Say(state ? "sending " + Printable(path) + " (" + std::to_string(state->size) + " bytes)"
            : Printable(path) + ": cannot be read");
  if (const std::optional<std::string> larger = TooLargeForController(files, name)) {
    SayError("tessaly-dnc: warning: " + Printable(*larger));
  }
}

// A name the run met may be a part program's (with its setup files) or a
// job schedule's.
void WatchProgram(WrittenFiles& written, const LibraryFiles& files, const std::string& name) {
  written.Watch(ProgramPath(files, name));
  for (const std::string& path : SetupPaths(files, name)) written.Watch(path);
  if (name.starts_with('J')) written.Watch(SchedulePath(files, name));
}

std::optional<std::size_t> FileSize(const std::string& path) {
  const std::optional<FileState> state = StateOf(path);
  if (!state) return std::nullopt;
  return state->size;
}

// A copy to a floppy writes TARGET.NCP in the root of a drive; a copy from
// one writes the part programs of the floppy's .NCP files.
void WatchFloppyCopy(WrittenFiles& written, const LibraryFiles& files,
                     const ExportCommand& command, const std::vector<std::string>& arguments) {
  for (const std::string drive : {"A:\\", "B:\\"}) {
    if (command.name == "RenameToVeldaii") written.Watch(drive + arguments[1] + ".NCP");
    if (command.name != "RenameFromVeldaii") continue;
    for (const std::string& path : FilesIn(drive, "*.NCP")) {
      const std::string name = path.substr(drive.size());
      WatchProgram(written, files, name.substr(0, name.rfind('.')));
    }
  }
}

}  // namespace

std::optional<int> RunExport(const LibraryFiles& files, const ExportCommand& command,
                             const std::vector<std::string>& arguments, ConsoleDriver* driver) {
  const bool sends_program = command.name == "SendProgramAndSetup";
  if (sends_program) SayProgramSize(files, arguments[0]);
  WrittenFiles written;
  for (const std::string& path : ExchangeFiles(files)) written.Watch(path);
  if (sends_program || command.name == "EditSetup") WatchProgram(written, files, arguments[0]);
  WatchFloppyCopy(written, files, command, arguments);
  if (driver != nullptr) {
    driver->OnProgram([&written, &files](const std::string& name) {
      WatchProgram(written, files, name);
    });
  }
  std::string call = std::string(command.name);
  for (const std::string& argument : arguments) call += ' ' + argument;
  Say("== " + Printable(call));
  const std::optional<int> result = command.call(arguments);
  if (driver != nullptr) {
    driver->EndOfExport();
    driver->OnProgram(nullptr);
  }
  Say("== " + std::string(command.name) +
      (result ? " returned " + std::to_string(*result) : " done"));
  if (sends_program && driver != nullptr && driver->SentProgramAlone()) {
    Say("setup data not found, sent the program alone");
  }
  for (const WrittenFile& file : written.Written()) {
    Say("wrote " + Printable(file.path) + " (" + std::to_string(file.size) + " bytes)");
  }
  return result;
}

StepMeasure MeasureStep(const LibraryFiles& files, const CommView& view,
                        const ConsoleDriver& driver) {
  // Every send's bytes, and a program's received; a receive of anything
  // else has no size to measure against.
  const bool counted = Sends(view.step_code) || view.step_code == DNC_STEP_RECEIVING_PROGRAM;
  const auto library_count = [] { return static_cast<std::int64_t>(DncTransferBytes()); };
  return {StepSize(files, view,
                   [&driver](const std::string& name) { return driver.ListedSize(name); }),
          counted ? library_count : std::function<std::int64_t()>()};
}

std::optional<std::string> TooLargeForController(const LibraryFiles& files,
                                                 const std::string& name) {
  const std::optional<std::string> directory =
      ReadStart(ExchangePath(files, "CNCDIR.DAT"), kDirectoryHeaderBytes);
  if (!directory) return std::nullopt;
  const std::optional<std::int64_t> free = MemoryRemaining(*directory);
  const std::optional<std::size_t> size = FileSize(ProgramPath(files, name));
  if (!free || !size || static_cast<std::int64_t>(*size) <= *free) return std::nullopt;
  return LargerThanMemory(name, *size, *free);
}

}  // namespace tessaly::host
