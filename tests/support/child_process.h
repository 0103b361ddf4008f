// Runs a piece of a test in a child process: one that may hang (a few
// seconds end it) or that must run as another user.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace tessaly::test {

// The text `body` gave in a child process; nothing when it gave none, hung
// for 10 seconds or crashed.
inline std::optional<std::string> TextFromChild(
    const std::function<std::optional<std::string>()>& body) {
  int text_pipe[2];
  if (::pipe(text_pipe) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(text_pipe[0]);
    ::alarm(10);
    const std::optional<std::string> text = body();
    const bool written =
        text && ::write(text_pipe[1], text->data(), text->size()) ==
                    static_cast<ssize_t>(text->size());
    ::_exit(written ? 0 : 1);
  }
  ::close(text_pipe[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(text_pipe[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(text_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace tessaly::test
