#include "console_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

namespace tessaly::host {

namespace {

// Where the number, the comment and the size begin, in characters.
constexpr std::array<std::size_t, 3> kDirectoryStops = {10, 18, 68};
// Where priority, sheets required and done, stop, the two times and the
// status begin.
constexpr std::array<std::size_t, 7> kScheduleStops = {7, 10, 16, 22, 25, 36, 47};

std::string TabColumns(std::string_view line, std::span<const std::size_t> stops) {
  std::string laid_out;
  std::size_t stop = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    laid_out += Printable(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return laid_out;
    // Like a tab on a terminal: to the next stop beyond the text; past the
    // last stop, one blank.
    while (stop < stops.size() && stops[stop] <= laid_out.size()) ++stop;
    laid_out.resize(stop < stops.size() ? stops[stop] : laid_out.size() + 1, ' ');
    start = tab + 1;
  }
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
  }
  return shown;
}

std::vector<std::string> PrintableLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);  // a DOS line end
    lines.push_back(Printable(line));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::string PrintableMessage(std::string_view text) {
  const std::vector<std::string> lines = PrintableLines(text);
  std::string shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) shown += '\n';
    shown += lines[i];
  }
  return shown;
}

std::string DirectoryColumns(std::string_view line) { return TabColumns(line, kDirectoryStops); }

std::string ScheduleColumns(std::string_view line) { return TabColumns(line, kScheduleStops); }

std::string Arrow(const std::string& from, const std::string& to) {
  if (from == to) return from;
  if (from.empty() || to.empty()) return from + to;
  return from + " -> " + to;
}

std::string LineProgramName(std::string_view line) {
  return std::string(line.substr(0, line.find('\t')));
}

}  // namespace tessaly::host
