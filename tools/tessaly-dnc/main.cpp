// tessaly-dnc: a command-line host for libtessalydnc.
//
// --demo opens the library's port on one end of a pseudo-terminal pair and
// closes it again, showing each step of the host's calling order.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pseudo_terminal.h"
#include "tessalydnc.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tessaly-dnc --demo\n");
  return 2;
}

int RunDemo() {
  const char* work_dir = GetCurrentWorkingDirectory();
  std::printf("working directory: %s\n", work_dir != nullptr ? work_dir : "(too long)");
  SetupConfig("", "./", "NC", 1, 0, 0, 0);

  tessaly::platform::PseudoTerminal line = tessaly::platform::OpenPseudoTerminal();
  if (!line.master) {
    std::fprintf(stderr, "tessaly-dnc: cannot create a pseudo-terminal pair\n");
    return 1;
  }
  const std::string port = line.slave_path;
  std::printf("port %s free: %d\n", port.c_str(), CheckCommPort(port.c_str()));
  if (fOpenComm(port.c_str(), 7, 4, 0, 0) != 1) return 1;
  std::printf("port %s opened at 9600 baud; held: %d\n", port.c_str(),
              CheckCommPort(port.c_str()) == 0);
  std::printf("port closed: %d\n", fCloseComm());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--demo") == 0) return RunDemo();
  return Usage();
}
