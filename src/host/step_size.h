// The size of what a step of the communication dialog moves, as a host can
// tell it: the file a send goes from, or the program a receive brings as the
// controller's directory listed it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comm_view.h"
#include "library_files.h"

namespace tessaly::host {

// The size the controller's directory gave for a program; nothing when it
// gave none.
using ListedSize = std::function<std::optional<std::int64_t>(const std::string& name)>;

// The program file's size for a send of a program, SETUP.DAT's for a send
// of setup data, the listed size for a receive of a program; nothing for
// any other step, or a file that cannot be read.
std::optional<std::int64_t> StepSize(const LibraryFiles& files, const CommView& view,
                                     const ListedSize& listed);

}  // namespace tessaly::host
