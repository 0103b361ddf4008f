#include "config/error_table.h"

#include "platform/ui/message_box.h"

namespace tessaly {

int ReportError(int code) {
  const std::string_view message = ErrorMessage(code);
  if (message.empty()) return 0;
  return ui::MessageBox(message, 0, code);
}

}  // namespace tessaly
