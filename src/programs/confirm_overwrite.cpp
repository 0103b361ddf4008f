/*
 * Tests for the file by opening it for reading, and only when that succeeds puts a Yes/No question
 * whose answer becomes the result.
 */
#include "programs/confirm_overwrite.h"

#include "platform/dos_file.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"

namespace tessaly {

namespace {

// The opened file is a temporary, closed again before any question is shown.
bool FileIsThere(const std::string& path) { return platform::DosFile::Open(path, "rb") != nullptr; }

}  // namespace

bool ConfirmOverwrite(const std::string& path, std::string_view name) {
  if (!FileIsThere(path)) return true;
  const std::string question =
      std::string(name) + ": File Already Exists.\nDo You Wish To Overwrite It?";
  return ui::MessageBox(question, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

}  // namespace tessaly
