#include "api/export_scope.h"

#include <string>

#include "api/results.h"
#include "api/session.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"

namespace tessaly {

namespace {

std::string HolderText(long holder) {
  return holder > 0 ? "process " + std::to_string(holder) : "another process";
}

// Why the working directory is not this process's: who holds it, or why its
// lock file could not be opened; for the port error and for the message.
struct RefusalTexts {
  std::string error;
  std::string shown;
};

RefusalTexts TextsOf(const platform::DirectoryLock::Refusal& refusal) {
  if (!refusal.reason.empty()) {
    const std::string why = "cannot be locked (lock file " + refusal.path + ": " + refusal.reason + ")";
    return {"the working directory " + why, why};
  }
  const std::string holder = HolderText(refusal.holder);
  return {"the working directory is held by " + holder + " (lock file " + refusal.path + ")",
          "is in use by " + holder};
}

void ShowRefusal(const platform::DirectoryLock::Refusal& refusal) {
  Session& session = TheSession();
  const std::string directory = session.WorkDir().Name(session.Files());
  const RefusalTexts texts = TextsOf(refusal);
  session.Port().SetPortError(directory + ": " + texts.error);
  ui::MessageBox("The working directory " + directory + " " + texts.shown +
                     ".\nGive each machine a working directory of its own.",
                 ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

// What was thrown, in words.
std::string Described(const std::exception_ptr& exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& thrown) {
    return std::string("an exception: ") + thrown.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

}  // namespace

ExportScope::ExportScope(std::string_view name, Touches touches) : name_(name), touches_(touches) {
  Session& session = TheSession();
  session.Trace().TraceOperation(name_);
  if (touches == Touches::kNothingShared) return;
  session.Results().Start();
  if (touches == Touches::kDialogs) return;
  platform::DirectoryLock::Refusal refusal;
  lock_ = session.LockWorkingDirectory(session.WorkDir().Path(), refusal);
  refused_ = lock_ == nullptr;
  session.SetRefusingHolder(!refused_ ? 0 : refusal.holder > 0 ? refusal.holder : -1);
  if (refused_) {
    ShowRefusal(refusal);
    session.Results().Refuse(session.Port().PortError());
  } else if (touches == Touches::kLine && !session.Port().CommIsOpen()) {
    // The dialog still runs and says what the line did; the host reads why.
    session.Results().Refuse("no port is open");
  }
}

ExportScope::~ExportScope() {
  TheSession().Trace().TraceOperation({});
  TheSession().Trace().FlushTrace();
}

// The session gets a reference of its own, which keeps the directory locked when the scope drops
// `lock_`.
void ExportScope::HoldWithPort() { TheSession().HoldWithPort(lock_); }

void ExportScope::CutShort(const std::exception_ptr& exception) {
  const std::string reason = std::string(name_) + " was cut short by " + Described(exception);
  TheSession().Trace().TraceRemark(reason);
  // Settings and queries keep the record of the export before them.
  if (touches_ != Touches::kNothingShared) TheSession().Results().CutShort(reason);
}

}  // namespace tessaly
