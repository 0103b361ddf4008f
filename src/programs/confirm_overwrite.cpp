#include "programs/confirm_overwrite.h"

#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"

namespace tessaly {

namespace {

bool FileIsThere(platform::FileSystem& files, const std::string& path) {
  return files.Open(path, "rb") != nullptr;
}

}  // namespace

bool ConfirmOverwrite(platform::FileSystem& files, const std::string& path, std::string_view name) {
  if (!FileIsThere(files, path)) return true;
  const std::string question =
      std::string(name) + ": File Already Exists.\nDo You Wish To Overwrite It?";
  return ui::MessageBox(question, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

}  // namespace tessaly
