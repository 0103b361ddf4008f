// A virtual X display for the tests of real windows: Xvfb started on a
// display number it picks itself (so parallel runs never collide), DISPLAY
// pointed at it, and the server stopped when the test program ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tessaly::test {

class VirtualDisplay {
 public:
  // The display for the whole test program; check Started() and skip with
  // Why() when the server could not start.
  static VirtualDisplay& Get() {
    static VirtualDisplay display;
    return display;
  }
  bool Started() const { return pid_ > 0; }
  const std::string& Why() const { return why_; }
  const std::string& Name() const { return name_; }

  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  static constexpr int kStartMs = 15000;

  VirtualDisplay() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      why_ = "no pipe for Xvfb's display number";
      return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A test program that is killed takes its server with it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(fds[1], 3);  // -displayfd writes the number it chose here
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      why_ = "cannot fork for Xvfb";
      return;
    }
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&ready, 1, kStartMs) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      why_ = "Xvfb did not start (is the xvfb package installed?)";
      return;
    }
    pid_ = pid;
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);
  }

  pid_t pid_ = -1;
  std::string name_;
  std::string why_;
};

}  // namespace tessaly::test
