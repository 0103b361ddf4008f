// The person at the terminal: whether there is one, and what they type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::host {

// True when standard input is a terminal, so that a person can be asked.
bool InputIsTerminal();

// Shows `prompt` and reads one line; nothing at the end of the input.
std::optional<std::string> AskLine(std::string_view prompt);

// True when standard output is a terminal, where a status line is redrawn
// in place.
bool OutputIsTerminal();

// Writes one line of output at once, so that progress shows as it happens.
void Say(std::string_view line);
// Writes `text` as it is.
void Write(std::string_view text);
// Draws `line` over the status line on the terminal; the next output of any
// kind starts on a line of its own.
void ShowStatusLine(std::string_view line);
void EndStatusLine();
// Writes one line to standard error.
void SayError(std::string_view line);
// From now on every line goes to standard error ...
void SendLinesToStandardError();
// ... and standard output carries only the result, one line.
void WriteResult(std::string_view text);

}  // namespace tessaly::host
