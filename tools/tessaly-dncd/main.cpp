// tessaly-dncd --config FILE: the shop-floor service of one machine.
#include <array>
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"
#include "daemon.h"
#include "process_lock.h"
#include "service/directories.h"
#include "systemd.h"
#include "tessalydnc.h"

namespace {

constexpr int kExitCannotStart = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kExitStatuses =
    "exit status: 0 stopped by SIGTERM or SIGINT; 1 it could not start (a missing\n"
    "directory, a work directory another process holds, the journal or the\n"
    "broker's options); 2 a usage error or a configuration that is refused\n"
    "(FILE:LINE:COLUMN: what is wrong)\n";

// Held for the service's life: a second service on the same work directory
// ends its start before it touches the journal or the broker.
constexpr std::string_view kServiceLock = "tessaly-dncd.lock";

struct Arguments {
  // Empty stands for not given; main refuses to go on without it.
  std::string config;
  double time_scale = 1.0;
  bool help = false;
};

using OptionRow = tessaly::cli::OptionRow<Arguments>;

// Each row's function stores its value in the Arguments it is given and returns whether the value
// is acceptable.
constexpr std::array kOptions = {
    OptionRow{"--config", "FILE", "the machine's configuration (TOML)",
              [](Arguments& a, std::string_view value) {
                a.config = std::string(value);
                return !value.empty();
              }},
    OptionRow{"--time-scale", "F", "scale the library's time-outs and pauses (simulation)",
              [](Arguments& a, std::string_view value) {
                const auto [end, error] =
                    std::from_chars(value.data(), value.data() + value.size(), a.time_scale);
                // The whole value has to be a number: "2x" stops at the 'x' and is refused, as are
                // "0" and negative factors.
                return error == std::errc() && end == value.data() + value.size() &&
                       a.time_scale > 0;
              }},
    OptionRow{"--help", "", "show this text",
              [](Arguments& a, std::string_view) {
                a.help = true;
                return true;
              },
              {}, true},
};

std::string UsageText() {
  // Bind wants an Arguments to work on; this one only serves to list the rows.
  Arguments unused;
  return "usage: tessaly-dncd --config FILE [--time-scale F]\n" +
         tessaly::cli::OptionLines(tessaly::cli::Bind<Arguments>(kOptions, unused), 18) +
         std::string(kExitStatuses);
}

// Returns the exit status, so that main can report a problem and leave in one statement.
int Usage(const std::string& problem) {
  std::cerr << "tessaly-dncd: " << problem << "\n" << UsageText();
  return kExitUsage;
}

// The library as the machine's file configures it; false when its work
// directory is not there.
bool ConfigureLibrary(const tessaly::service::MachineConfig& machine, double time_scale) {
  DncSetTimeScale(time_scale);
  SetupConfig(machine.job_dir.c_str(), machine.program_dir.c_str(), machine.extension.c_str(),
              machine.name_format, machine.floppy, machine.comm_type, machine.software_version);
  return DncSetWorkingDirectory(machine.work_dir.c_str()) == 1;
}

// A write that finds the journal locked waits at most half the time between
// two feeds of the watchdog, so the wait never starves it.
std::int64_t JournalPatienceMs() {
  // With a watchdog of 30 s the feeds are 15000 ms apart and a locked write waits up to 7500 ms.
  // Without a watchdog the journal's own default holds.
  const std::optional<std::int64_t> watchdog = tessaly::daemon::WatchdogIntervalMs();
  return watchdog ? *watchdog / 2 : tessaly::service::Journal::kPatienceMs;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tessaly::cli::ParseResult parsed = tessaly::cli::Parse(
      tessaly::cli::Bind<Arguments>(kOptions, arguments), args, tessaly::cli::Words::kNone);
  if (!parsed.error.empty()) return Usage(parsed.error);
  // Looked at before the check for --config, so that --help works alone.
  if (arguments.help) {
    std::cout << UsageText();
    return 0;
  }
  if (arguments.config.empty()) return Usage("--config FILE is required");
  const auto loaded = tessaly::service::LoadServiceConfig(arguments.config);
  if (!loaded.config) {
    // Printed without the program's name in front, so that the line begins with the
    // FILE:LINE:COLUMN that the usage text promises.
    std::cerr << loaded.error << "\n";
    return kExitUsage;
  }
  // The daemon keeps a reference to this configuration, not a copy, so `loaded` has to outlive it.
  // Being declared earlier in main, it is destroyed later.
  const tessaly::service::ServiceConfig& config = *loaded.config;
  // Comes before the library is configured, because that step fails when the work directory is not
  // there.
  if (const auto problem = tessaly::service::PrepareDirectories(config.machine)) {
    std::cerr << "tessaly-dncd: " << *problem << "\n";
    return kExitCannotStart;
  }
  if (!ConfigureLibrary(config.machine, arguments.time_scale)) {
    std::cerr << "tessaly-dncd: work_dir " << config.machine.work_dir << ": not a directory\n";
    return kExitCannotStart;
  }
  std::string error;
  // The lock's name is appended as it stands, so work_dir has to end in a separator for the file
  // to lie inside it. The lock is declared before the journal and the daemon and is therefore
  // released after both are gone; moving it below them would let a second service in while this
  // one still closes its journal.
  const auto lock =
      tessaly::host::ProcessLock::Take(config.machine.work_dir + std::string(kServiceLock), error);
  if (lock == nullptr) {
    std::cerr << "tessaly-dncd: work_dir " << config.machine.work_dir << ": " << error << "\n";
    return kExitCannotStart;
  }
  std::unique_ptr<tessaly::service::Journal> journal =
      tessaly::service::Journal::Open(config.journal_path, error, JournalPatienceMs());
  if (journal == nullptr) {
    std::cerr << "tessaly-dncd: the journal: " << error << "\n";
    return kExitCannotStart;
  }
  // The daemon takes over the journal; the local pointer is null from here on.
  tessaly::daemon::Daemon daemon(config, std::move(journal));
  // Run's result is the exit status: 0 after a clean stop, 1 when it could not start, the same
  // value as kExitCannotStart.
  return daemon.Run();
}
