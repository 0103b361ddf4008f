// Running one export with what it sends and writes shown: the size of the
// program to send, and afterwards the files that the export wrote.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export_table.h"
#include "files.h"
#include "options.h"

namespace tessaly::host {

std::optional<int> RunExport(const HostOptions& options, const ExportCommand& command,
                             const std::vector<std::string>& arguments);

// Where the library writes for `options`: exchange files, part programs with
// their setup files, job schedules.
std::vector<Place> WrittenPlaces(const HostOptions& options);

// The part program path the library forms: directory, name, extension.
std::string ProgramPath(const HostOptions& options, const std::string& name);

}  // namespace tessaly::host
