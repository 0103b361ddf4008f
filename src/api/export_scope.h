// The one frame every export runs in: it keeps exceptions inside the
// library (an export they cut short is recorded as failed, with why), names
// the operation in the line trace, starts the record of what an export
// shows, and takes the working directory for an export that uses its
// exchange files or the line, so that two processes never share one
// directory's files.
#pragma once

#include <exception>
#include <memory>
#include <string_view>
#include <type_traits>

#include "api/guard.h"
#include "platform/directory_lock.h"

namespace tessaly {

// What an export touches.
enum class Touches {
  kNothingShared,  // settings and queries: the last export's record stays
  kDialogs,        // messages or dialogs: the record of what it shows starts
  kWorkDir,        // ... and the exchange files of the working directory
  kLine,           // ... and the line: without an open port its results say refused
};

class ExportScope {
 public:
  ExportScope(std::string_view name, Touches touches);
  ~ExportScope();
  ExportScope(const ExportScope&) = delete;
  ExportScope& operator=(const ExportScope&) = delete;

  // True when another process holds the working directory: the export must
  // touch neither the line nor the files. The refusal has been shown and
  // DncPortError says why.
  bool Refused() const { return refused_; }
  std::string_view Name() const { return name_; }
  // Keeps the working directory locked after the scope, while the port that
  // fOpenComm opened stays open.
  void HoldWithPort();
  // `exception` ended the export early: the trace and the export's record
  // say so, and what it was.
  void CutShort(const std::exception_ptr& exception);

 private:
  std::string_view name_;
  Touches touches_;
  std::shared_ptr<platform::DirectoryLock> lock_;
  bool refused_ = false;
};

// Runs `body` (given the scope when it asks for it) in the scope of the
// export `name`.
template <typename Body>
decltype(auto) RunInScope(ExportScope& scope, Body& body) {
  if constexpr (std::is_invocable_v<Body&, ExportScope&>) {
    return body(scope);
  } else {
    return body();
  }
}

// Runs `body` as the export `name`; `on_failure` when the export was refused
// or cut short by an exception.
template <typename Result, typename Body>
Result RunExport(std::string_view name, Touches touches, Result on_failure, Body&& body) noexcept {
  return Guarded(on_failure, [&]() -> Result {
    ExportScope scope(name, touches);
    if (scope.Refused()) return on_failure;
    try {
      return RunInScope(scope, body);
    } catch (...) {
      scope.CutShort(std::current_exception());
      return on_failure;
    }
  });
}

template <typename Body>
void RunExport(std::string_view name, Touches touches, Body&& body) noexcept {
  RunExport(name, touches, 0, [&](ExportScope& scope) {
    RunInScope(scope, body);
    return 0;
  });
}

}  // namespace tessaly
