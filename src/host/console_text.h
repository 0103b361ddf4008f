// Texts from the library and the controller made safe for a terminal: no
// byte of the line may reach it as a control character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::host {

// `text` with every byte outside printable ASCII written as \xNN.
std::string Printable(std::string_view text);

// The lines of a multi-line text (a message box's, a file's), each made
// printable; LF and CR LF end a line.
std::vector<std::string> PrintableLines(std::string_view text);

// A message of the library as one text: its line breaks (LF or CR LF) kept
// as LF, every other control byte written out.
std::string PrintableMessage(std::string_view text);

// A directory list line ("name\tnumber\tcomment\tsize") laid out in columns
// the way the dialog's tab stops place it, made printable.
std::string DirectoryColumns(std::string_view line);

// A job schedule list line (eight tab-separated columns) laid out the same
// way, made printable.
std::string ScheduleColumns(std::string_view line);

// "from -> to", or whichever of the two is known, or the one name both have.
std::string Arrow(const std::string& from, const std::string& to);

// The program name a directory list line starts with (up to its first tab).
std::string LineProgramName(std::string_view line);

}  // namespace tessaly::host
