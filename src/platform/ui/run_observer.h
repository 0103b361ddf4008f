// What a host or the line trace may learn of a run besides what its dialogs
// show: each message box shown, each question or dialog that got its safe
// answer because nobody could be asked (no driver and no window, a display
// that went away, or a driver that did nothing), each Cancel and each
// question answered No, and how each program of a run on several ended.
#pragma once

#include <string>
#include <string_view>

#include "tessalydnc_outcome.hpp"

namespace tessaly::ui {

// The number a message box carries when it is not one of the error table's.
inline constexpr int kNoMessageCode = -1;
// ... and when it is an error all the same (a file or the port failed).
inline constexpr int kUnnumberedError = -2;

// How one program of a receive or a delete ended: completed, failed or
// cancelled.
struct ProgramEnd {
  std::string name;
  ProgramOutcome outcome = ProgramOutcome::kFailed;
  std::string path;  // the file written, as the library names it; empty for none
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void OnMessageShown(int code, std::string_view text, unsigned type) = 0;
  virtual void OnUnanswered() {}
  // A dialog got Cancel or a question No (or Cancel).
  virtual void OnCancelled() {}
  virtual void OnProgramEnded(const ProgramEnd& /*end*/) {}
};

// Adds `observer` once; the caller keeps it alive until it removes it.
void AddRunObserver(RunObserver* observer);
void RemoveRunObserver(RunObserver* observer);

// Tell every observer.
void TellMessageShown(int code, std::string_view text, unsigned type);
void TellUnanswered();
void TellCancelled();
void TellProgramEnded(const ProgramEnd& end);

}  // namespace tessaly::ui
