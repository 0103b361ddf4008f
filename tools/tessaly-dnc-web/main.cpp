// tessaly-dnc-web --config FILE: the plant's web console.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"
#include "user_command.h"
#include "web/console.h"

namespace {

constexpr int kExitCannotStart = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kSynopsis =
    "usage: tessaly-dnc-web --config FILE [--static DIR]\n"
    "       tessaly-dnc-web --config FILE user add NAME --role viewer|operator|programmer\n"
    "       tessaly-dnc-web --config FILE user remove NAME\n"
    "       tessaly-dnc-web --config FILE user list\n";
constexpr std::string_view kAfterOptions =
    "user add adds a login or gives it a new role and password, read from standard\n"
    "input or asked twice on a terminal.\n"
    "exit status: 0 stopped by SIGTERM or SIGINT, or a user command done; 1 it could\n"
    "not start (the archive, the address, the certificate, the broker's options) or\n"
    "the users file could not be written; 2 a usage error or a configuration that is\n"
    "refused (FILE:LINE:COLUMN: what is wrong)\n";
constexpr std::size_t kHelpColumn = 18;

struct Arguments {
  std::string config;
  // The macro must be a string literal, because Options joins it to the help text by placing
  // literals side by side.
  std::string static_dir = TESSALY_WEB_DIR;
  bool help = false;
};

// The setters in the table write straight into the given arguments, so these must outlive the
// table; main declares them first. Parsing therefore yields its options through them, and only
// errors and words through its result.
std::vector<tessaly::cli::OptionSpec> Options(Arguments& arguments) {
  // Makes a setter that accepts every value, even an empty one; main turns an empty --config away
  // later.
  const auto text = [](std::string& target) {
    return [&target](std::string_view value) {
      target = std::string(value);
      return true;
    };
  };
  return {
      {"--config", "FILE", "the console's configuration (TOML)", text(arguments.config)},
      {"--static", "DIR", "the page's files (default " TESSALY_WEB_DIR ")", text(arguments.static_dir)},
      {"--help", "", "this text", [&arguments](std::string_view) { return arguments.help = true; }, "-h", true},
  };
}

std::string Usage(const std::vector<tessaly::cli::OptionSpec>& options) {
  return std::string(kSynopsis) + tessaly::cli::OptionLines(options, kHelpColumn) + std::string(kAfterOptions);
}

int Refused(const std::string& problem, const std::vector<tessaly::cli::OptionSpec>& options) {
  std::cerr << "tessaly-dnc-web: " << problem << "\n" << Usage(options);
  return kExitUsage;
}

// The broker's session is this console's on this host: two consoles of
// one plant keep a session each.
std::string ClientId(const std::string& prefix) {
  std::array<char, 256> host{};
  // One byte less than the buffer is offered, so the zero-filled last byte ends even a name that
  // was cut. A failed call leaves an empty name, which becomes "console": prefix "p" on host "h"
  // gives "p/web@h", without a name "p/web@console".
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
  // Must come before the console is built and started. A thread begun earlier would have the
  // signals unblocked, and SIGTERM delivered there would end the process without console.Stop().
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  // Writing to a connection the other side has closed then fails with an error instead of ending
  // the process.
  signal(SIGPIPE, SIG_IGN);
  tessaly::web::Console console(*loaded.config, arguments.static_dir, ClientId(loaded.config->mqtt.prefix));
  std::string error;
  if (!console.Start(error)) {
    std::cerr << "tessaly-dnc-web: " << error << "\n";
    return kExitCannotStart;
  }
  int stop = 0;
  // A stop signal that arrives during Start stays pending and is taken here, so the console is
  // still stopped in order. Which of the two came makes no difference.
  sigwait(&stops, &stop);
  console.Stop();
  return 0;
}

// Runs without the signal mask of Serve, so up to RunUserCommand Ctrl+C keeps its usual effect.
// The words still begin with "user".
int ManageUsers(const Arguments& arguments, const std::vector<std::string>& words) {
  const auto loaded = tessaly::web::LoadUsersFilePath(arguments.config);
  if (!loaded.config) {
    std::cerr << loaded.error << "\n";
    return kExitUsage;
  }
  return tessaly::web_tool::RunUserCommand(*loaded.config, words);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  const std::vector<tessaly::cli::OptionSpec> options = Options(arguments);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tessaly::cli::ParseResult parsed = tessaly::cli::Parse(options, args, tessaly::cli::Words::kAfterOptions);
  // Looked at before the parse error and the missing --config, so help that was set wins over both
  // and exits with 0.
  if (arguments.help) {
    std::cout << Usage(options);
    return 0;
  }
  if (!parsed.error.empty()) return Refused(parsed.error, options);
  if (arguments.config.empty()) return Refused("--config FILE is required", options);
  // No words means serving; past this line front() has a word to look at.
  if (parsed.words.empty()) return Serve(arguments);
  if (parsed.words.front() != "user") return Refused("unknown command " + parsed.words.front(), options);
  return ManageUsers(arguments, parsed.words);
}
