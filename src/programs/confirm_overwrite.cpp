#include "programs/confirm_overwrite.h"

#include "config/questions.h"
#include "platform/dos_file.h"
#include "platform/ui/automation.h"

namespace tessaly {

namespace {

bool FileIsThere(const std::string& path) { return platform::DosFile::Open(path, "rb") != nullptr; }

}  // namespace

bool ConfirmOverwrite(const std::string& path, std::string_view name, int question) {
  return !FileIsThere(path) || Ask(question, name) == ui::IDYES;
}

}  // namespace tessaly
