// The host's terminal: its questions and its output.
#include "terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace tessaly::host {

namespace {

// A status line is on the screen without its line end, to be redrawn.
bool g_line_open = false;
// Where the lines go: standard output, or standard error while standard
// output carries the result.
std::FILE* g_lines = stdout;

void CloseStatusLine() {
  if (!g_line_open) return;
  std::fputc('\n', g_lines);
  std::fflush(g_lines);
  g_line_open = false;
}

// The width of the terminal on standard output; 0 when it is none.
int OutputColumns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool OutputIsTerminal() { return g_lines == stdout && ::isatty(STDOUT_FILENO) == 1; }

std::optional<std::string> AskLine(std::string_view prompt) {
  CloseStatusLine();
  std::fwrite(prompt.data(), 1, prompt.size(), g_lines);
  std::fflush(g_lines);
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

void Say(std::string_view line) {
  CloseStatusLine();
  std::fwrite(line.data(), 1, line.size(), g_lines);
  std::fputc('\n', g_lines);
  std::fflush(g_lines);
}

void Write(std::string_view text) {
  CloseStatusLine();
  std::fwrite(text.data(), 1, text.size(), g_lines);
  std::fflush(g_lines);
}

// A line as wide as the terminal would wrap, and the next redraw would start
// on its last row: it ends before the last column, after a whole part.
std::string_view FitToWidth(std::string_view line) {
  const int columns = OutputColumns();
  if (columns <= 0 || line.size() < static_cast<std::size_t>(columns)) return line;
  const std::string_view fits = line.substr(0, static_cast<std::size_t>(columns) - 1);
  const std::size_t part_end = fits.rfind("  ");
  return part_end == std::string_view::npos || part_end == 0 ? fits : fits.substr(0, part_end);
}

void ShowStatusLine(std::string_view text) {
  const std::string_view line = FitToWidth(text);
  // Back to the start of the line, the new text, and the rest of the old one
  // cleared.
  std::fputc('\r', g_lines);
  std::fwrite(line.data(), 1, line.size(), g_lines);
  std::fputs("\x1B[K", g_lines);
  std::fflush(g_lines);
  g_line_open = true;
}

void EndStatusLine() { CloseStatusLine(); }

void SayError(std::string_view line) {
  CloseStatusLine();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

void SendLinesToStandardError() { g_lines = stderr; }

void WriteResult(std::string_view text) {
  CloseStatusLine();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace tessaly::host
