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

// Writes one line of output at once, so that progress shows as it happens.
void Say(std::string_view line);
// Writes `text` as it is.
void Write(std::string_view text);
// Writes one line to standard error.
void SayError(std::string_view line);

}  // namespace tessaly::host
