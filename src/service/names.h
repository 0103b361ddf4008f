// Checks of the names that reach the service from outside (its
// configuration file and its commands): each says what is wrong with a
// name, or nothing when the name is sound.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::service {

// A program name is used as a file name in the program directory: empty,
// ".", "..", or one holding '/', '\', ':' or a control character would name
// a file elsewhere (or none).
std::optional<std::string> ProgramNameProblem(std::string_view name);

// A port as fOpenComm takes it: COMn (n from 1), an absolute device path,
// socket://HOST:PORT or rfc2217://HOST:PORT (scheme in any case, PORT 1 to
// 65535).
std::optional<std::string> PortNameProblem(std::string_view name);

// A machine names topics, journal rows and a systemd instance: 1 to 64
// letters, digits, '.', '_' or '-'.
std::optional<std::string> MachineNameProblem(std::string_view name);

// The topic prefix: MQTT topic levels without wildcards, not starting or
// ending with '/', no empty level.
std::optional<std::string> TopicPrefixProblem(std::string_view prefix);

// `text` in double quotes, control characters and '"' written as \xNN, so a
// hostile name cannot forge or break a log line.
std::string Quoted(std::string_view text);

// `text` with ASCII letters in lower case (schemes are case-insensitive).
std::string AsciiLowered(std::string_view text);

// Whether two program names are the same program: the controller's
// directory is read whatever the case of its letters.
bool SameProgramName(std::string_view a, std::string_view b);

// A decimal port number 1 to 65535 with nothing else; nothing otherwise.
std::optional<int> TcpPortNumber(std::string_view digits);

}  // namespace tessaly::service
