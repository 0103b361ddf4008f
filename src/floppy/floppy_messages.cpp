/*
 * Builds both messages on one shared sentence and shows them in an OK box under the code for
 * unnumbered errors, so they stay outside the numbered table.
 */
#include "floppy/floppy_messages.h"

#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"

namespace tessaly {

namespace {

std::string CannotOpenText(const std::string& path) { return "Can not Open File: " + path + "."; }

}  // namespace

void ShowCannotOpen(const std::string& path) {
  ui::MessageBox(CannotOpenText(path), ui::MB_OK, ui::kUnnumberedError);
}

void ShowCheckDriveReady(const std::string& path) {
  ui::MessageBox(CannotOpenText(path) + "\nCheck If Drive Ready.", ui::MB_OK,
                 ui::kUnnumberedError);
}

}  // namespace tessaly
