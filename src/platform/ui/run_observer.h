// What a host or the line trace may learn of a run besides what its dialogs
// show: each message box shown, and each question or dialog that got its
// safe answer because nobody could be asked (no driver and no window, a
// display that went away, or a driver that did nothing).
#pragma once

#include <string_view>

namespace tessaly::ui {

// The number a message box carries when it is not one of the error table's.
inline constexpr int kNoMessageCode = -1;

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void OnMessageShown(int code, std::string_view text, unsigned type) = 0;
  virtual void OnUnanswered() {}
};

// Adds `observer` once; the caller keeps it alive until it removes it.
void AddRunObserver(RunObserver* observer);
void RemoveRunObserver(RunObserver* observer);

// Tell every observer.
void TellMessageShown(int code, std::string_view text, unsigned type);
void TellUnanswered();

}  // namespace tessaly::ui
