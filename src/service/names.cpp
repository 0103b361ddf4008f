/*
 * Checks names given as text and says what is wrong with them. Each check ending in Problem
 * returns nullopt for a name that passes, otherwise a complaint ready to show, with the name
 * passed through Quoted. Port names take the longest path: a scheme sends them on to the host and
 * port check, which relies on TcpPortNumber. Nothing here opens a device, looks up a host or keeps
 * state between calls.
 */
#include "service/names.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace tessaly::service {

namespace {

// Through unsigned char, bytes from 0x80 up count as large values and not negative ones, so UTF-8
// text is not taken for control characters.
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool HasControl(std::string_view text) { return std::ranges::any_of(text, IsControl); }

std::optional<std::string> NetworkNameProblem(std::string_view name, std::string_view rest) {
  // The last colon splits host from port, so a host may hold colons itself: "[::1]:4000" gives
  // port "4000". The host only has to be non-empty.
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) {
    return Quoted(name) + " is not SCHEME://HOST:PORT";
  }
  const std::string_view port = rest.substr(colon + 1);
  if (!TcpPortNumber(port)) {
    return Quoted(name) + ": the port " + Quoted(port) + " is not a number from 1 to 65535";
  }
  return std::nullopt;
}

bool IsComName(std::string_view name) {
  constexpr std::string_view kPrefix = "COM";
  if (!name.starts_with(kPrefix)) return false;
  const std::string_view digits = name.substr(kPrefix.size());
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars takes a minus sign and stops at the first non-digit, hence the checks on the end
  // and the value: "COM3x", "COM-1" and "COM0" all fail.
  return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
         number >= 1;
}

}  // namespace

std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (IsControl(c) || c == '"') {
      // Exactly a backslash, an x, two hex digits and the closing null; a newline becomes \x0A.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::optional<int> TcpPortNumber(std::string_view digits) {
  // Five digits at most keep the value within 99999, so the conversion below cannot overflow and
  // its result needs no check. Leading zeros pass: "00080" is 80.
  if (digits.empty() || digits.size() > 5 || !std::ranges::all_of(digits, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    return std::nullopt;
  }
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (number < 1 || number > 65535) return std::nullopt;
  return number;
}

std::optional<std::string> ProgramNameProblem(std::string_view name) {
  if (name.empty()) return "the program name is empty";
  const bool leaves = name == "." || name == ".." ||
                      name.find_first_of("/\\:") != std::string_view::npos || HasControl(name);
  if (leaves) return "the program name " + Quoted(name) + " would leave the program directory";
  return std::nullopt;
}

std::optional<std::string> PortNameProblem(std::string_view name) {
  if (name.empty()) return "the port name is empty";
  if (HasControl(name)) return Quoted(name) + " holds a control character";
  const std::size_t scheme_end = name.find("://");
  if (scheme_end != std::string_view::npos) {
    const std::string scheme = AsciiLowered(name.substr(0, scheme_end));
    if (scheme != "socket" && scheme != "rfc2217") {
      return Quoted(name) + ": unknown scheme " + Quoted(scheme) +
             " (socket:// or rfc2217://)";
    }
    return NetworkNameProblem(name, name.substr(scheme_end + 3));
  }
  // Reached only without "://"; a path needs just its leading slash, and whether the device exists
  // is not asked.
  if (IsComName(name) || name.front() == '/') return std::nullopt;
  return Quoted(name) +
         " is not a port name (COMn, a device path such as /dev/ttyS0, socket://HOST:PORT or "
         "rfc2217://HOST:PORT)";
}

std::optional<std::string> MachineNameProblem(std::string_view name) {
  constexpr std::size_t kLongest = 64;
  const bool sound =
      !name.empty() && name.size() <= kLongest && std::ranges::all_of(name, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
      });
  if (sound) return std::nullopt;
  return "the machine name " + Quoted(name) +
         " must be 1 to 64 letters, digits, '.', '_' or '-'";
}

std::optional<std::string> TopicPrefixProblem(std::string_view prefix) {
  const bool sound = !prefix.empty() && !HasControl(prefix) &&
                     prefix.find_first_of("+#") == std::string_view::npos &&
                     prefix.front() != '/' && prefix.back() != '/' &&
                     prefix.find("//") == std::string_view::npos;
  if (sound) return std::nullopt;
  return "the topic prefix " + Quoted(prefix) +
         " must be topic levels joined by '/', without '+', '#' or an empty level";
}

// Ignores case: "Feed" and "FEED" are the same program.
bool SameProgramName(std::string_view a, std::string_view b) { return AsciiLowered(a) == AsciiLowered(b); }

}  // namespace tessaly::service
