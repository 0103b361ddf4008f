// Operates the library's dialogs from a terminal through the automation
// interface: shows every dialog and message box as text, reports a
// transfer's progress as it changes, and answers what needs an answer from
// the script or the person at the terminal.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answer_source.h"
#include "exit_report.h"
#include "progress.h"
#include "tessalydnc.h"

namespace tessaly::host {

class ConsoleDriver {
 public:
  // What the host knows about an error message: lines such as a file's path
  // and the system's reason.
  using ErrorDetails = std::function<std::vector<std::string>(const LibraryMessage& message,
                                                               const ConsoleDriver& driver)>;
  // What the host can tell of the bytes a transfer step moves.
  using MeasureOf =
      std::function<StepMeasure(const CommView& view, const ConsoleDriver& driver)>;
  struct Setup {
    ProgressMode progress = ProgressMode::kLines;
    MeasureOf measure_of;
    ErrorDetails error_details;
  };

  // Installs itself as the library's automation driver; what happens is
  // noted in `report`.
  ConsoleDriver(AnswerSource& answers, ExitReport& report, Setup setup);
  ~ConsoleDriver();
  ConsoleDriver(const ConsoleDriver&) = delete;
  ConsoleDriver& operator=(const ConsoleDriver&) = delete;

  // The programs the run named, in name order.
  const std::set<std::string>& Programs() const { return programs_; }
  // Called with every program the run names (the transfer's names, the
  // number typed, the lines selected) before the library can write it.
  void OnProgram(std::function<void(const std::string& name)> on_program) {
    on_program_ = std::move(on_program);
  }
  // The size the controller's directory lists for `name`.
  std::optional<std::int64_t> ListedSize(const std::string& name) const;
  // True when a program went to the controller and no setup data followed.
  bool SentProgramAlone() const { return program_sent_ && !setup_sent_; }
  // The export returned: its last status line stays.
  void EndOfExport() { progress_.Close(); }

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
  std::string ApplyNumber(DncWindow* window, const Answer& answer);
  void NoteError(const LibraryMessage& message);
  void NoteSend(const CommView& view);
  void NoteProgram(const std::string& name);
  int AnswerFileOpen(const std::string& directory, const std::string& pattern, char* out,
                     int size);

  AnswerSource& answers_;
  ExitReport& report_;
  ErrorDetails error_details_;
  ProgressReport progress_;
  std::string floppy_shown_;  // the last line of the copy to floppy
  // The job list last shown for each schedule editor.
  std::map<DncWindow*, std::string> schedule_shown_;
  std::function<void(const std::string&)> on_program_;
  std::set<std::string> programs_;
  std::map<std::string, std::int64_t> listed_sizes_;
  bool program_sent_ = false;
  std::string program_cnc_;  // the name the program went under
  bool setup_sent_ = false;
  // The dialogs already told of the interruption.
  std::set<DncWindow*> cancelled_;
};

}  // namespace tessaly::host
