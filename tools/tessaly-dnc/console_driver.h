// Operates the library's dialogs from a terminal through the automation
// interface: shows every dialog and message box as text, reports a
// transfer's progress as it changes, and answers what needs an answer from
// the script or the person at the terminal.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "answer_source.h"
#include "tessalydnc.h"

namespace tessaly::host {

class ConsoleDriver {
 public:
  // Installs itself as the library's automation driver.
  explicit ConsoleDriver(AnswerSource& answers);
  ~ConsoleDriver();
  ConsoleDriver(const ConsoleDriver&) = delete;
  ConsoleDriver& operator=(const ConsoleDriver&) = delete;

 private:
  static int OnMessageBox(void* context, const char* text, unsigned type);
  static void OnDialog(void* context, DncWindow* window, int event);
  static int OnFileOpen(void* context, const char* directory, const char* pattern, char* out,
                        int size);

  int AnswerMessageBox(const std::string& text, unsigned type);
  void Opened(DncWindow* window);
  void Idle(DncWindow* window);
  // True when a stop signal came and `window` was told to cancel.
  bool CancelWhenInterrupted(DncWindow* window);
  void ShowProgress(DncWindow* window);
  void ShowDirectory(DncWindow* window);
  void ShowComplaint(DncWindow* window);
  void ShowSchedule(DncWindow* window);
  // The fields of an editor, for the person who is asked.
  void ShowFields(DncWindow* window);
  void ShowFloppyFiles(DncWindow* window);
  void AnswerDialog(DncWindow* window);
  // Carries out one answer on the dialog; empty, or what did not fit.
  std::string Apply(DncWindow* window, const Answer& answer);
  std::string ApplyField(DncWindow* window, const Answer& answer);
  std::string ApplySelection(DncWindow* window, const Answer& answer);
  std::string ApplyJobs(DncWindow* window, const Answer& answer);
  int AnswerFileOpen(const std::string& directory, const std::string& pattern, char* out,
                     int size);

  AnswerSource& answers_;
  // The last progress line (or job list) shown for each dialog.
  std::map<DncWindow*, std::string> progress_;
  // The dialogs already told of the interruption.
  std::set<DncWindow*> cancelled_;
};

}  // namespace tessaly::host
