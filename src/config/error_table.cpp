/*
 * Shows numbered errors with their table text and number, and other failures in the caller's words
 * under ui::kUnnumberedError, which IsError tests for.
 */
#include "config/error_table.h"

#include "config/error_reports.h"
#include "platform/ui/message_box.h"

namespace tessaly {

int ReportError(Error error) {
  const std::string_view message = ErrorMessage(error);
  if (message.empty()) return 0;
  return ui::MessageBox(message, 0, ErrorNumber(error));
}

void ShownErrorReports::Report(Error error) { ReportError(error); }

void ShownErrorReports::ReportUnnumbered(std::string_view text) {
  ui::MessageBox(text, 0, ui::kUnnumberedError);
}

}  // namespace tessaly
