/*
 * Puts a message or question to the installed driver, else to a window, else to standard error
 * with a safe answer; file requests try driver and window alike but otherwise return false.
 */
#include "platform/ui/message_box.h"

#include <cstdio>
#include <string>

#include "platform/ui/automation.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/run_observer.h"
#include "platform/ui/windows.h"

namespace tessaly::ui {

namespace {

int Show(std::string_view text, unsigned type, int question) {
  if (AutomationDriver* driver = InstalledDriver()) {
    ShowPendingChange();
    return driver->OnMessageBox(text, type, question);
  }
  // Passing true permits loading the backend here, so a box can get a window before any dialog has
  // opened.
  if (windows::InUse(true)) return windows::MessageBox(text, type);
  // The %s below needs a terminated string, which a string_view does not promise.
  const std::string shown(text);
  std::fprintf(stderr, "%s: %s\n", std::string(kAppName).c_str(), shown.c_str());
  TellUnanswered();
  return SafeAnswer(type);
}

int ShowAndTell(std::string_view text, unsigned type, int code, int question) {
  TellMessageShown(code, text, type);
  const int answer = Show(text, type, question);
  // Safe answers count too: an unanswered box that yields IDNO is told as both unanswered and
  // cancelled.
  if (answer == IDNO || answer == IDCANCEL) TellCancelled();
  return answer;
}

}  // namespace

int MessageBox(std::string_view text, unsigned type, int code) {
  return ShowAndTell(text, type, code, kNoQuestion);
}

int AskQuestion(int question, std::string_view text, unsigned type) {
  return ShowAndTell(text, type, kNoMessageCode, question);
}

bool RequestFileOpen(std::string_view directory, std::string_view pattern, std::string& chosen) {
  if (AutomationDriver* driver = InstalledDriver()) {
    return driver->OnFileOpen(directory, pattern, chosen);
  }
  return windows::InUse(true) && windows::FileOpen(directory, pattern, chosen);
}

}  // namespace tessaly::ui
