// Finding and confirming the number a part program is sent under.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace tessaly {

enum class NumberSearch { kFound, kNotFound, kReadFailed };

// Scans the first line of `file` for the program number: the first capital
// 'O' outside a comment, followed by one to four digits. Always ends with
// `file` reopened at its start in binary mode from `path` in `files`
// (nullptr when that failed). kFound with `number` set when one was found; kReadFailed when the
// line could not be read, so that nothing can be said of its number.
NumberSearch FindProgramNumber(platform::FileSystem& files,
                               std::unique_ptr<platform::DosFile>& file, const std::string& path,
                               std::string& number);

// 1 when `name` is a valid program name already; otherwise asks for a number
// and returns the dialog's result, with `name` replaced after OK.
int ConfirmProgramName(std::string& name);

}  // namespace tessaly
