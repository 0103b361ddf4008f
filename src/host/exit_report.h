// What a run came to, for the exit status: the library's error messages,
// the problems the host found itself, and the questions nobody answered.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::host {

enum ExitStatus : int {
  kExitDone = 0,          // the export ran and showed no error
  kExitNoPort = 1,        // the port did not open (or the demo stopped)
  kExitUsage = 2,         // the command line was wrong
  kExitFailed = 3,        // an error was shown, or the host refused the work
  kExitUnanswered = 4,    // a dialog or question got its safe answer from nobody
  kExitInterrupted = 130, // SIGINT
  kExitTerminated = 143,  // SIGTERM
};

// The exit status table of --help and the README.
std::string_view ExitStatusText();

// True when the export's index-th message (as the library's record of it
// counts) is an error: the last one, while a message box is being answered.
bool IsErrorShown(int index);

// A message of the library: its number in the error table (DNC_ERROR_*;
// -1 for one without, such as a floppy copy's "Can not Open File:
// A:\O1.NCP."), which the host decides by, and its words, which it shows.
struct LibraryMessage {
  int code = -1;
  std::string text;
};

class ExitReport;

// What the host knows about an error message, such as a file's path and the
// system's reason.
using MessageDetails = std::function<std::vector<std::string>(const LibraryMessage& message)>;

// What the library's own windows showed and what nobody answered in the
// last export, read from the library's record of it, each error with what
// the host knows about it.
void TakeShownMessages(ExitReport& report, const MessageDetails& details);

class ExitReport {
 public:
  // An error shown (or found by the host); `detail` is what the host knows
  // about it, such as a file's path and the system's reason.
  void Error(std::string text);
  // A message of the library, with what the host knows about it, for
  // standard error.
  void Error(const std::string& message, const std::vector<std::string>& details);
  void AddDetail(const std::string& detail);
  // A question or dialog got the safe answer because nobody could answer
  // or the answer given did not fit.
  void Unanswered() { unanswered_ = true; }

  int Status() const;
  // The last error with its detail, for standard error; empty when none.
  const std::string& LastError() const { return last_error_; }

 private:
  std::string last_error_;
  bool unanswered_ = false;
};

}  // namespace tessaly::host
