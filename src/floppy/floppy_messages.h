// The messages of the floppy copies, with the path they are about. The path
// is put into the text as it stands, never used as a format.
#pragma once

#include <string>

namespace tessaly {

// "Can not Open File: PATH."
void ShowCannotOpen(const std::string& path);
// "Can not Open File: PATH.\nCheck If Drive Ready."
void ShowCheckDriveReady(const std::string& path);

}  // namespace tessaly
