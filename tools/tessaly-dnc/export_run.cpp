#include "export_run.h"

#include "console_text.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

void SayProgramSize(const HostOptions& options, const std::string& name) {
  const std::string path = ProgramPath(options, name);
  const std::optional<FileState> state = StateOf(path);
  Say(state ? "sending " + Printable(path) + " (" + std::to_string(state->size) + " bytes)"
            : Printable(path) + ": cannot be read");
}

void SayWritten(const Snapshot& before, const Snapshot& after) {
  for (const WrittenFile& file : WrittenSince(before, after)) {
    Say("wrote " + Printable(file.path) + " (" + std::to_string(file.size) + " bytes)");
  }
}

}  // namespace

std::optional<int> RunExport(const HostOptions& options, const ExportCommand& command,
                             const std::vector<std::string>& arguments) {
  if (command.name == "SendProgramAndSetup") SayProgramSize(options, arguments[0]);
  const std::vector<Place> places = WrittenPlaces(options);
  const Snapshot before = TakeSnapshot(places);
  std::string call = std::string(command.name);
  for (const std::string& argument : arguments) call += ' ' + argument;
  Say("== " + Printable(call));
  const std::optional<int> result = command.call(arguments);
  Say("== " + std::string(command.name) +
      (result ? " returned " + std::to_string(*result) : " done"));
  SayWritten(before, TakeSnapshot(places));
  return result;
}

std::vector<Place> WrittenPlaces(const HostOptions& options) {
  std::vector<Place> places;
  for (const char* exchange : {"CNCDIR.DAT", "SETUP.DAT", "SCHEDULE.DAT", "MAIL.DAT", "TMP.DAT"}) {
    places.push_back(Place{"", exchange});
  }
  const std::string programs = options.extension.empty() ? "*" : "*." + options.extension;
  for (const std::string& pattern : {programs, std::string("*.SET"), std::string("*.GMT")}) {
    places.push_back(Place{options.program_dir, pattern});
  }
  places.push_back(Place{options.job_dir, "*.SKD"});
  for (const char* floppy : {"A:\\", "B:\\"}) places.push_back(Place{floppy, "*.NCP"});
  return places;
}

std::string ProgramPath(const HostOptions& options, const std::string& name) {
  return options.program_dir + name + (options.extension.empty() ? "" : "." + options.extension);
}

}  // namespace tessaly::host
