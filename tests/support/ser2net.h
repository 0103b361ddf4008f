// Debian's ser2net on loopback in front of a pseudo-terminal, started and
// stopped by the test: a serial device server to reach over TCP, raw on one
// port and with RFC 2217 on another. The test holds the master side.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <utility>
#include <fstream>
#include <string>
#include <thread>

#include "platform/pseudo_terminal.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tessaly::test {

class Ser2net {
 public:
  Ser2net() {
    if (pty.master == nullptr) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    const std::string device = "serialdev," + pty.slave_path + ",9600n81,local";
    std::ofstream(dir.path() + "ser2net.yaml")
        << "connection: &raw\n  accepter: tcp,127.0.0.1," << raw_port << "\n  connector: "
        << device << "\n"
        << "connection: &rfc2217\n  accepter: telnet(rfc2217),tcp,127.0.0.1," << rfc2217_port
        << "\n  connector: " << device << "\n";
    Start();
  }
  ~Ser2net() { Stop(); }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  // Ends the server at once, dropping its connections.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  std::string RawName() const { return "socket://127.0.0.1:" + std::to_string(raw_port); }
  std::string Rfc2217Name() const { return "rfc2217://127.0.0.1:" + std::to_string(rfc2217_port); }

  platform::PseudoTerminal pty = platform::OpenPseudoTerminal();
  test_support::TempDir dir;
  const std::pair<int, int> ports = FreeLoopbackPorts();
  const int raw_port = ports.first;
  const int rfc2217_port = ports.second;

 private:
  void Start() {
    const std::string config = dir.path() + "ser2net.yaml";
    const char* argv[] = {"ser2net", "-n", "-d", "-c", config.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its complaints about mDNS and the like would only clutter the output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = ::posix_spawnp(&pid_, "ser2net", &actions, nullptr,
                                  const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "ser2net cannot be started";
      pid_ = 0;
      return;
    }
    // Up when both ports accept; ser2net opens the device only for a client.
    for (int tries = 0; tries < 500; ++tries) {
      if (Listens(raw_port) && Listens(rfc2217_port)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "ser2net does not listen";
  }

  pid_t pid_ = 0;
};

}  // namespace tessaly::test
