/*
 * Turns the library's record of an export into one error text and an exit status.
 * TakeShownMessages walks that record in index order and passes each error, with the host's
 * details, to an ExitReport. The report keeps a single error, so a later one replaces an earlier
 * one together with its details. Status then ranks what was noted.
 */
#include "exit_report.h"

#include "console_text.h"
#include "tessalydnc.h"

namespace tessaly::host {

std::string_view ExitStatusText() {
  return "exit status:\n"
         "  0    the export ran and the library showed no error message\n"
         "  1    the port did not open (or the demo did not reach its end, or a\n"
         "       transfer's dialog could not be created)\n"
         "  2    a usage error\n"
         "  3    the library showed an error message (the last one is repeated on\n"
         "       standard error), or the host refused the work (an empty or binary\n"
         "       program to send, a directory an option names that is not there)\n"
         "  4    a dialog or question got its safe answer (Cancel, No) because nobody\n"
         "       could answer or the answer given did not fit\n"
         "  130  stopped by SIGINT (Ctrl-C); 143 stopped by SIGTERM\n";
}

bool IsErrorShown(int index) { return DncResultMessageKind(index) == DNC_MESSAGE_ERROR; }

namespace {

// The export's index-th message, as the library's record holds it.
LibraryMessage MessageAt(int index) {
  // The call without a buffer supplies the length; the extra byte leaves room for a terminator,
  // which the second resize cuts off.
  std::string text(static_cast<std::size_t>(DncResultMessageText(index, nullptr, 0)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      DncResultMessageText(index, text.data(), static_cast<int>(text.size()))));
  return {DncResultMessageCode(index), std::move(text)};
}

}  // namespace

void TakeShownMessages(ExitReport& report, const MessageDetails& details) {
  for (int index = 0; index < DncResultMessageCount(); ++index) {
    if (!IsErrorShown(index)) continue;
    const LibraryMessage message = MessageAt(index);
    // Runs for every error, even those later replaced, so `details` must hold a callable: an empty
    // std::function throws here.
    report.Error(message.text, details(message));
  }
  if (DncResultUnanswered() > 0) report.Unanswered();
}

void ExitReport::Error(std::string text) { last_error_ = std::move(text); }

void ExitReport::Error(const std::string& message, const std::vector<std::string>& details) {
  // Must come first: it replaces the old text, and the line breaks it keeps decide how AddDetail
  // joins.
  Error(PrintableMessage(message));
  for (const std::string& detail : details) AddDetail(Printable(detail));
}

// A message of several lines gets its details on lines of their own.
void ExitReport::AddDetail(const std::string& detail) {
  // Tested anew for each detail: "E" with "a" and "b" becomes "E: a: b".
  last_error_ += last_error_.find('\n') == std::string::npos ? ": " : "\n";
  last_error_ += detail;
}

int ExitReport::Status() const {
  // An error outranks an unanswered question: with both, the status is 3, not 4.
  if (!last_error_.empty()) return kExitFailed;
  return unanswered_ ? kExitUnanswered : kExitDone;
}

}  // namespace tessaly::host
