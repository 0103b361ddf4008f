#include "api/export_scope.h"

#include <string>

#include "api/results.h"
#include "config/dnc_config.h"
#include "link/comm_port.h"
#include "link/line_trace.h"
#include "platform/ui/message_box.h"

namespace tessaly {

namespace {

constexpr unsigned kExclamation = 0x30;

// The working directory's lock while fOpenComm's port is open.
std::shared_ptr<platform::DirectoryLock> g_port_hold;
long g_refusing_holder = 0;

std::string HolderText(long holder) {
  return holder > 0 ? "process " + std::to_string(holder) : "another process";
}

std::shared_ptr<platform::DirectoryLock> LockWorkingDirectory(
    platform::DirectoryLock::Refusal& refusal) {
  // flock refuses a second open of the lock even within its own process.
  if (g_port_hold && g_port_hold->Guards(g_szWorkDir)) return g_port_hold;
  return platform::DirectoryLock::Take(g_szWorkDir, refusal);
}

void ShowRefusal(const platform::DirectoryLock::Refusal& refusal) {
  const std::string directory = WorkingDirectoryName();
  const std::string holder = HolderText(refusal.holder);
  SetPortError(directory + ": the working directory is held by " + holder + " (lock file " +
               refusal.path + ")");
  ui::MessageBox("The working directory " + directory + " is in use by " + holder +
                     ".\nGive each machine a working directory of its own.",
                 kExclamation);
}

}  // namespace

ExportScope::ExportScope(std::string_view name, Touches touches) : name_(name) {
  TraceOperation(name_);
  if (touches == Touches::kNothingShared) return;
  TheResults().Start();
  if (touches == Touches::kDialogs) return;
  platform::DirectoryLock::Refusal refusal;
  lock_ = LockWorkingDirectory(refusal);
  refused_ = lock_ == nullptr;
  g_refusing_holder = !refused_ ? 0 : refusal.holder > 0 ? refusal.holder : -1;
  if (refused_) {
    ShowRefusal(refusal);
    TheResults().Refuse(PortError());
  } else if (touches == Touches::kLine && !CommIsOpen()) {
    // The dialog still runs and says what the line did; the host reads why.
    TheResults().Refuse("no port is open");
  }
}

ExportScope::~ExportScope() {
  TraceOperation({});
  FlushTrace();
}

void ExportScope::HoldWithPort() { g_port_hold = lock_; }

void ReleaseWithPort() { g_port_hold.reset(); }

long WorkingDirectoryHolder() { return g_refusing_holder; }

}  // namespace tessaly
