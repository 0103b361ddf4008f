// Running one export with what it sends and writes shown: the size of the
// program to send, and afterwards the files that the export wrote.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console_driver.h"
#include "export_table.h"
#include "files.h"
#include "library_files.h"

namespace tessaly::host {

// `driver`: the terminal's, or none when the library's own windows answer.
std::optional<int> RunExport(const LibraryFiles& files, const ExportCommand& command,
                             const std::vector<std::string>& arguments, ConsoleDriver* driver);

// What the host can tell of the bytes a transfer step moves: its size
// (StepSize), and for a send or a program received the bytes so far as the
// library counts them.
StepMeasure MeasureStep(const LibraryFiles& files, const CommView& view,
                        const ConsoleDriver& driver);

// "O1001 is 307,214 bytes; the controller had 30,815 bytes free at its
// last directory", when the directory the library received last says the
// program does not fit; nothing otherwise, or when that is not known.
std::optional<std::string> TooLargeForController(const LibraryFiles& files,
                                                 const std::string& name);

}  // namespace tessaly::host
