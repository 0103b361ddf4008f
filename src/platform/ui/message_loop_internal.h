// What the dialogs and the message loop share inside the framework.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace tessaly::ui::detail {

enum class InputKind { kSetText, kClick, kSelectLine, kDoubleClick, kCommand };

// One piece of input queued for a dialog, as a window message.
struct Input {
  Dialog* target;
  InputKind kind;
  int id;
  int index;
  std::string text;
};

void PostInput(Input input);
void PushOpenDialog(Dialog* dialog);
// Gives the driver the event of `dialog` having opened (initialised and
// shown): it now knows everything the dialog shows.
void TellOpened(Dialog& dialog);
void PopOpenDialog(Dialog* dialog);
// Drops everything queued for `dialog` (it is going away).
void ForgetDialog(Dialog* dialog);
// Dispatches messages to `dialog` until it has ended.
void RunModalLoop(Dialog& dialog);

}  // namespace tessaly::ui::detail
