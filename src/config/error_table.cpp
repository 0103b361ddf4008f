/*
 * Shows an error's message in a box, taking an empty message as the sign of an unknown number.
 */
#include "config/error_table.h"

#include "platform/ui/message_box.h"

namespace tessaly {

int ReportError(Error error) {
  const std::string_view message = ErrorMessage(error);
  if (message.empty()) return 0;
  return ui::MessageBox(message, 0, ErrorNumber(error));
}

}  // namespace tessaly
