// Operates the library's dialogs for one command through the automation
// interface: every dialog and question is answered from the command's
// fields, never from a person. A question the command does not answer gets
// the safe answer and a dialog it does not answer is cancelled; both are
// noted, for the result to say which, as is a question a field answered
// No. Each event also gives the service its turn (the broker, cancels), and
// a Cancel asked for is pressed on the dialog as the Cancel button.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <string>
#include <vector>

#include "service/command.h"
#include "service/payloads.h"
#include "service/progress_meter.h"
#include "tessalydnc.h"

namespace tessaly::service {

class CommandDriver {
 public:
  struct Hooks {
    // At every event of the library but a change shown: the dialog's
    // opening, its idle events, the service's descriptors.
    std::function<void()> on_event;
    std::function<void(const host::CommView&)> on_step;
    std::function<void(const DirectoryEvent&)> on_directory;
    std::int64_t idle_ms = 0;  // the idle events' interval; 0 for none
  };

  // Installs itself as the library's driver, woken at each change of what
  // a dialog shows and as often as the hooks ask while a loop waits.
  CommandDriver(const Command& command, Hooks hooks);
  // Removes itself (the library's default events come back).
  ~CommandDriver();
  CommandDriver(const CommandDriver&) = delete;
  CommandDriver& operator=(const CommandDriver&) = delete;

  // The next event presses Cancel on the dialog open then.
  void Cancel() { cancel_ = true; }
  bool CancelAsked() const { return cancel_; }
  // The questions and dialogs the command did not answer, in order, each
  // named with its text or title quoted: 'the question "..."',
  // 'the dialog "Job Files"'.
  const std::vector<std::string>& Unanswered() const { return unanswered_; }
  // The questions the command's fields answered No, each with the field:
  // 'the question "..." got No from "replace": false'.
  const std::vector<std::string>& Declined() const { return declined_; }
  // Why the command's fields did not fit a dialog; "" when they did.
  const std::string& Problem() const { return problem_; }
  // A compare's programs that the controller's directory lacks, and
  // whether it lacked them all (the selection was cancelled for it).
  const std::vector<std::string>& Absent() const { return absent_; }
  bool NothingToReceive() const { return nothing_to_receive_; }

 private:
  static int OnMessageBox(void* context, const char* text, unsigned type);
  static void OnDialog(void* context, DncWindow* window, int event);
  static int OnFileOpen(void* context, const char* directory, const char* pattern, char* out,
                        int size);

  // Runs `handler`; should the service's own code throw, the fault is noted,
  // the command cancelled and `otherwise` given: nothing may be thrown into
  // the library, which calls the handlers.
  template <typename Handler>
  std::invoke_result_t<Handler> Guarded(Handler handler, std::invoke_result_t<Handler> otherwise);
  void Failed(const std::string& what);
  int AnswerBox(const std::string& text, unsigned type);
  void Event(DncWindow* window, int event);
  // Answers a dialog the first time it is seen, and the job schedule
  // editor once more after its jobs were edited; false when it has nothing
  // left to give it.
  bool Answer(DncWindow* window, int visit);
  bool AnswerSelection(DncWindow* window);
  bool AnswerSchedule(DncWindow* window, int visit);
  bool AnswerEntry(DncWindow* window);
  void PublishDirectory(DncWindow* window);
  void NoteProblem(const std::string& problem);

  const Command& command_;
  Hooks hooks_;
  bool cancel_ = false;
  std::map<DncWindow*, int> visits_;
  std::set<DncWindow*> cancelled_;
  std::vector<JobEntryFields> entries_;  // the jobs still to type, by slot
  std::vector<std::string> unanswered_;
  std::vector<std::string> declined_;
  std::string problem_;
  std::vector<std::string> absent_;
  bool nothing_to_receive_ = false;
};

}  // namespace tessaly::service
