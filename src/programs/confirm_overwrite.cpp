/*
 * Guards a file against being replaced unasked: it tries to open the path for reading, and puts
 * the question only when that succeeds.
 */
#include "programs/confirm_overwrite.h"

#include "config/questions.h"
#include "platform/ui/automation.h"

namespace tessaly {

namespace {

bool FileIsThere(platform::FileSystem& files, const std::string& path) {
  return files.Open(path, "rb") != nullptr;
}

}  // namespace

bool ConfirmOverwrite(platform::FileSystem& files, const std::string& path, std::string_view name,
                      int question) {
  return !FileIsThere(files, path) || Ask(question, name) == ui::IDYES;
}

}  // namespace tessaly
