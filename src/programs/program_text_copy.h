// The text copy of a part program between the PC and a floppy. The callers
// decide the order in which the two files are checked and what they show
// when one cannot be opened. The copy goes into a temporary file beside the
// target, which replaces the target only once the whole text is there: a
// program cut short never stands under the real name, and the former copy
// survives every failure.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/replace_file.h"

namespace tessaly {

class ProgramTextCopy {
 public:
  enum class Outcome {
    kCompleted,    // the whole source replaced the target
    kStopped,      // the caller said stop before a piece; the target is as it was
    kReadFailed,   // error 38 was reported; the target is as it was
    kWriteFailed,  // the copy could not be written or put in place; the target is as it was
  };

  // The copy between files of `files`, which outlive it.
  explicit ProgramTextCopy(platform::FileSystem& files) : files_(files) {}
  // Closes what is still open; the copy's own file goes with it.
  ~ProgramTextCopy() = default;
  ProgramTextCopy(const ProgramTextCopy&) = delete;
  ProgramTextCopy& operator=(const ProgramTextCopy&) = delete;

  // True when a copy can be written beside `path` and a file already there
  // may be replaced. The target itself is not touched until Copy.
  bool OpenTarget(const std::string& path);
  // True when the source opens for reading in text mode.
  bool OpenSource(const std::string& path);

  // With both open: copies the source in pieces that end after a line feed
  // or after 79 characters. `before_piece` runs before each piece (the
  // caller lets its dialog handle a message) and returns false to stop.
  // Line ends reach the target as CR LF whatever the source had; a Ctrl-Z
  // ends the source. Both files are closed afterwards. Without both open
  // nothing is copied and the outcome is kWriteFailed.
  Outcome Copy(const std::function<bool()>& before_piece);

 private:
  Outcome CopyPieces(const std::function<bool()>& before_piece);

  platform::FileSystem& files_;
  std::unique_ptr<platform::DosFile> source_;
  // The copy's own file, and the copy written into it (closed first).
  std::optional<platform::Replacement> replacement_;
  std::unique_ptr<platform::DosFile> copy_;
};

}  // namespace tessaly
