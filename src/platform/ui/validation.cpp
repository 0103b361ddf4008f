/*
 * Checks dialog input, either by reading a field itself or by testing a value the caller already
 * has. Every failed check ends in Fail, whose false result it returns, so a caller can stop at the
 * first bad field.
 */
#include "platform/ui/validation.h"

#include <string>

#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"

namespace tessaly::ui {

namespace {

bool Fail(Dialog& dialog, int id, std::string_view message, unsigned type) {
  MessageBox(message, type);
  dialog.GotoDlgCtrl(id);
  dialog.SetSel(id, 0, -1);
  return false;
}

}  // namespace

std::string FillPlaceholders(std::string_view pattern, std::string_view first,
                             std::string_view second) {
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
      text += pattern[i + 1] == '1' ? first : second;
      // Steps over the digit too. Inserted text is not scanned again, so a %2 inside `first` stays
      // as it is, and "5%" keeps its final sign.
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

bool CheckInteger(Dialog& dialog, int id, long& value) {
  bool translated = false;
  const long read = dialog.GetDlgItemInt(id, &translated, true);
  if (!translated) return Fail(dialog, id, kMsgInteger, MB_OK);
  // Reached only after a successful read, so a failed one leaves the caller's value untouched.
  value = read;
  return true;
}

bool CheckPositiveInteger(Dialog& dialog, int id, unsigned long& value) {
  bool translated = false;
  const long read = dialog.GetDlgItemInt(id, &translated, false);
  if (!translated) return Fail(dialog, id, kMsgPositiveInteger, MB_OK);
  value = static_cast<unsigned long>(read);
  return true;
}

bool CheckMaxChars(Dialog& dialog, int id, std::string_view value, int max_chars) {
  if (value.size() <= static_cast<std::size_t>(max_chars)) return true;
  return Fail(dialog, id, FillPlaceholders(kMsgMaxChars, std::to_string(max_chars)),
              MB_ICONEXCLAMATION);
}

bool CheckRange(Dialog& dialog, int id, long value, long min, long max) {
  // Both bounds are allowed: with 1 and 99, 99 passes and 100 fails.
  if (value >= min && value <= max) return true;
  return Fail(dialog, id,
              FillPlaceholders(kMsgIntegerRange, std::to_string(min), std::to_string(max)),
              MB_ICONEXCLAMATION);
}

}  // namespace tessaly::ui
