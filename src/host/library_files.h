// Where the library keeps the files of an export, as the host configured it
// (SetupConfig's directories and extension, DncSetWorkingDirectory): the
// paths the library forms, so that the host can read what it sent and
// wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::host {

struct LibraryFiles {
  std::string program_dir = "./";
  std::string extension;  // without the dot; none when empty
  std::string job_dir = "./";
  std::string work_dir;  // the current directory when empty
};

// The part program path the library forms: directory, name, extension.
std::string ProgramPath(const LibraryFiles& files, const std::string& name);
// The paths of a program's setup files: its .SET and .GMT beside it.
std::vector<std::string> SetupPaths(const LibraryFiles& files, const std::string& name);
// The path of job schedule `name`'s file.
std::string SchedulePath(const LibraryFiles& files, const std::string& name);
// The path of the exchange file `name` in the working directory.
std::string ExchangePath(const LibraryFiles& files, std::string_view name);
// The library's exchange files in the working directory.
std::vector<std::string> ExchangeFiles(const LibraryFiles& files);

}  // namespace tessaly::host
