// The host's terminal: its questions and its output.
#include "terminal.h"

#include <cstdio>
#include <iostream>

#include "platform/console.h"

namespace tessaly::host {

namespace {

// A status line is on the screen without its line end, to be redrawn.
bool g_line_open = false;

void CloseStatusLine() {
  if (!g_line_open) return;
  std::fputc('\n', stdout);
  std::fflush(stdout);
  g_line_open = false;
}

}  // namespace

bool InputIsTerminal() { return platform::StandardInputIsTerminal(); }

bool OutputIsTerminal() { return platform::StandardOutputIsTerminal(); }

std::optional<std::string> AskLine(std::string_view prompt) {
  CloseStatusLine();
  std::fwrite(prompt.data(), 1, prompt.size(), stdout);
  std::fflush(stdout);
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

void Say(std::string_view line) {
  CloseStatusLine();
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Write(std::string_view text) {
  CloseStatusLine();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void ShowStatusLine(std::string_view line) {
  // Back to the start of the line, the new text, and the rest of the old one
  // cleared.
  std::fputc('\r', stdout);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputs("\x1B[K", stdout);
  std::fflush(stdout);
  g_line_open = true;
}

void EndStatusLine() { CloseStatusLine(); }

void SayError(std::string_view line) {
  CloseStatusLine();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace tessaly::host
