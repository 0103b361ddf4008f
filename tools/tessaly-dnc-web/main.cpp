// tessaly-dnc-web --config FILE: the plant's web console.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "user_command.h"
#include "web/console.h"

namespace {

constexpr int kExitCannotStart = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: tessaly-dnc-web --config FILE [--static DIR]\n"
    "       tessaly-dnc-web --config FILE user add NAME --role viewer|operator|programmer\n"
    "       tessaly-dnc-web --config FILE user remove NAME\n"
    "       tessaly-dnc-web --config FILE user list\n"
    "  --config FILE   the console's configuration (TOML)\n"
    "  --static DIR    the page's files (default " TESSALY_WEB_DIR ")\n"
    "  user add        adds a login or sets its role and password; the password comes\n"
    "                  from standard input, or is asked twice on a terminal\n"
    "exit status: 0 stopped by SIGTERM or SIGINT, or a user command done; 1 it could\n"
    "not start (the address, the certificate, the broker's options) or the users\n"
    "file could not be written; 2 a usage error or a configuration that is refused\n"
    "(FILE:LINE:COLUMN: what is wrong)\n";

struct Arguments {
  std::string config;
  std::string static_dir = TESSALY_WEB_DIR;
  std::vector<std::string> user_words;  // "user" and what follows
};

int Usage(const std::string& problem) {
  std::cerr << "tessaly-dnc-web: " << problem << "\n" << kUsage;
  return kExitUsage;
}

// The broker's session is this console's on this host: two consoles of
// one plant keep a session each.
std::string ClientId(const std::string& prefix) {
  std::array<char, 256> host{};
  if (::gethostname(host.data(), host.size() - 1) != 0) host[0] = '\0';
  return prefix + "/web@" + (host[0] == '\0' ? std::string("console") : std::string(host.data()));
}

int Serve(const Arguments& arguments) {
  const auto loaded = tessaly::web::LoadConsoleConfig(arguments.config);
  if (!loaded.config) {
    std::cerr << loaded.error << "\n";
    return kExitUsage;
  }
  // The stop signals are waited for, not handled: the threads started
  // below inherit the mask.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);
  tessaly::web::Console console(*loaded.config, arguments.static_dir, ClientId(loaded.config->mqtt.prefix));
  std::string error;
  if (!console.Start(error)) {
    std::cerr << "tessaly-dnc-web: " << error << "\n";
    return kExitCannotStart;
  }
  int stop = 0;
  sigwait(&stops, &stop);
  console.Stop();
  return 0;
}

int ManageUsers(const Arguments& arguments) {
  const auto loaded = tessaly::web::LoadUsersFilePath(arguments.config);
  if (!loaded.config) {
    std::cerr << loaded.error << "\n";
    return kExitUsage;
  }
  return tessaly::web_tool::RunUserCommand(*loaded.config, arguments.user_words);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (option == "user") {
      arguments.user_words.assign(argv + i, argv + argc);
      break;
    }
    if (i + 1 >= argc) return Usage(std::string(option) + " needs a value");
    if (option == "--config") {
      arguments.config = argv[++i];
    } else if (option == "--static") {
      arguments.static_dir = argv[++i];
    } else {
      return Usage("unknown option " + std::string(option));
    }
  }
  if (arguments.config.empty()) return Usage("--config FILE is required");
  return arguments.user_words.empty() ? Serve(arguments) : ManageUsers(arguments);
}
