/*
 * Runs one export of the library and reports on it: the size of a program about to be sent, the
 * call and its result, and the watched files that changed. RunExport notes the state of the files
 * the export may write before calling it and compares afterwards; names that the driver meets on
 * the way join the watch through a callback. The path functions near the end form the file names
 * that both the watching and the size checks use.
 */
#include "export_run.h"

#include "console_text.h"
#include "program_check.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

// Enough of the directory file for its header, whatever follows it.
constexpr std::size_t kDirectoryHeaderBytes = 4096;

// The size, and a warning when the controller is known to lack the room:
// it would refuse the program with nothing but an EOT.
void SayProgramSize(const HostOptions& options, const std::string& name) {
  // Informs only: neither an unreadable file nor the warning about memory stops the export that
  // follows.
  const std::string path = ProgramPath(options, name);
  const std::optional<FileState> state = StateOf(path);
  Say(state ? "sending " + Printable(path) + " (" + std::to_string(state->size) + " bytes)"
            : Printable(path) + ": cannot be read");
  if (const std::optional<std::string> larger = TooLargeForController(options, name)) {
    SayError("tessaly-dnc: warning: " + Printable(*larger));
  }
}

// A name the run met may be a part program's (with its setup files) or a
// job schedule's.
void WatchProgram(WrittenFiles& files, const HostOptions& options, const std::string& name) {
  files.Watch(ProgramPath(options, name));
  for (const std::string& path : SetupPaths(options, name)) files.Watch(path);
  // The name alone doesn't settle which kind it is, so one that starts with J is watched both as a
  // program and as a schedule.
  if (name.starts_with('J')) files.Watch(options.job_dir + name + ".SKD");
}

// Nothing means unreadable, which callers must tell apart from a size of 0. StateOf reads the
// whole file to get there.
std::optional<std::size_t> FileSize(const std::string& path) {
  const std::optional<FileState> state = StateOf(path);
  if (!state) return std::nullopt;
  return state->size;
}

// A copy to a floppy writes TARGET.NCP in the root of a drive; a copy from
// one writes the part programs of the floppy's .NCP files.
void WatchFloppyCopy(WrittenFiles& files, const HostOptions& options,
                     const ExportCommand& command, const std::vector<std::string>& arguments) {
  // Both drives are watched, whichever one the copy uses; a file that stays unchanged is not
  // reported.
  for (const std::string drive : {"A:\\", "B:\\"}) {
    if (command.name == "RenameToVeldaii") files.Watch(drive + arguments[1] + ".NCP");
    if (command.name != "RenameFromVeldaii") continue;
    for (const std::string& path : FilesIn(drive, "*.NCP")) {
      // Strips the drive and the extension: A:\O0042.NCP gives O0042, the name the part program
      // will have.
      const std::string name = path.substr(drive.size());
      WatchProgram(files, options, name.substr(0, name.rfind('.')));
    }
  }
}

}  // namespace

std::optional<int> RunExport(const HostOptions& options, const ExportCommand& command,
                             const std::vector<std::string>& arguments, ConsoleDriver* driver) {
  const bool sends_program = command.name == "SendProgramAndSetup";
  if (sends_program) SayProgramSize(options, arguments[0]);
  WrittenFiles files;
  // Watching has to come before the call, since the state noted here is what Written compares
  // with.
  for (const std::string& path : ExchangeFiles(options)) files.Watch(path);
  if (sends_program || command.name == "EditSetup") WatchProgram(files, options, arguments[0]);
  WatchFloppyCopy(files, options, command, arguments);
  if (driver != nullptr) {
    // A name met during the run gets its starting state at this moment, so only later changes to
    // its files count. The callback refers to the local `files` and must be taken off again before
    // returning.
    driver->OnProgram([&files, &options](const std::string& name) {
      WatchProgram(files, options, name);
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
  for (const WrittenFile& file : files.Written()) {
    Say("wrote " + Printable(file.path) + " (" + std::to_string(file.size) + " bytes)");
  }
  return result;
}

// A program being received has no finished file to measure, so its total comes from the size the
// driver has listed. Other captions have no known total.
std::optional<std::size_t> TransferTotal(const HostOptions& options, const CommView& view,
                                   const ConsoleDriver& driver) {
  if (view.caption == "SENDING PART PROGRAM") return FileSize(ProgramPath(options, view.file));
  if (view.caption == "SENDING SETUP DATA") return FileSize(ExchangePath(options, "SETUP.DAT"));
  if (view.caption == "RECEIVING PART PROGRAM") return driver.ListedSize(view.file);
  return std::nullopt;
}

std::optional<std::string> TooLargeForController(const HostOptions& options,
                                                 const std::string& name) {
  const std::optional<std::string> directory =
      ReadStart(ExchangePath(options, "CNCDIR.DAT"), kDirectoryHeaderBytes);
  if (!directory) return std::nullopt;
  const std::optional<std::int64_t> free = MemoryRemaining(*directory);
  const std::optional<std::size_t> size = FileSize(ProgramPath(options, name));
  // Anything unknown gives no warning, and an exact fit is accepted: with 5000 bytes free, a
  // program of 5000 passes and one of 5001 doesn't.
  if (!free || !size || static_cast<std::int64_t>(*size) <= *free) return std::nullopt;
  return LargerThanMemory(name, *size, *free);
}

// No slash is added, so program_dir works as a prefix. An empty extension drops the dot as well.
std::string ProgramPath(const HostOptions& options, const std::string& name) {
  return options.program_dir + name + (options.extension.empty() ? "" : "." + options.extension);
}

std::vector<std::string> SetupPaths(const HostOptions& options, const std::string& name) {
  return {options.program_dir + name + ".SET", options.program_dir + name + ".GMT"};
}

// Adds the slash if work_dir lacks one: "work" gives work/SETUP.DAT. An empty work_dir gives the
// bare name, in the current directory.
std::string ExchangePath(const HostOptions& options, std::string_view name) {
  std::string path = options.work_dir;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

std::vector<std::string> ExchangeFiles(const HostOptions& options) {
  std::vector<std::string> files;
  for (const char* name : {"CNCDIR.DAT", "SETUP.DAT", "SCHEDULE.DAT", "MAIL.DAT"}) {
    files.push_back(ExchangePath(options, name));
  }
  return files;
}

}  // namespace tessaly::host
