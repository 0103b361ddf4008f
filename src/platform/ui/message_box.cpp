/*
 * Sends each request to the first party able to answer: the installed driver, then a window.
 * Failing both, a message goes to standard error with a safe answer, and a file request returns
 * false.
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

int Show(std::string_view text, unsigned type) {
  if (AutomationDriver* driver = InstalledDriver()) {
    ShowPendingChange();
    return driver->OnMessageBox(text, type);
  }
  if (windows::InUse(true)) return windows::MessageBox(text, type);
  const std::string shown(text);
  std::fprintf(stderr, "%s: %s\n", std::string(kAppName).c_str(), shown.c_str());
  TellUnanswered();
  return SafeAnswer(type);
}

}  // namespace

int MessageBox(std::string_view text, unsigned type, int code) {
  TellMessageShown(code, text, type);
  const int answer = Show(text, type);
  // No counts as a cancel too, even when nobody was asked: an unanswered Yes/No box gets IDNO from
  // SafeAnswer and is reported here.
  if (answer == IDNO || answer == IDCANCEL) TellCancelled();
  return answer;
}

bool RequestFileOpen(std::string_view directory, std::string_view pattern, std::string& chosen) {
  if (AutomationDriver* driver = InstalledDriver()) {
    return driver->OnFileOpen(directory, pattern, chosen);
  }
  return windows::InUse(true) && windows::FileOpen(directory, pattern, chosen);
}

}  // namespace tessaly::ui
