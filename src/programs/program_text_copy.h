// The text copy of a part program between the PC and a floppy. The callers
// decide the order in which the two files are checked and what they show
// when one cannot be opened; this class keeps the promise that the target
// is created or emptied only once both have opened.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/dos_file.h"

namespace tessaly {

class ProgramTextCopy {
 public:
  enum class Outcome {
    kCompleted,    // the whole source reached the target
    kStopped,      // the caller said stop before a piece
    kReadFailed,   // error 38 was reported; the target keeps the pieces before it
    kWriteFailed,  // the target took a piece only in part, or not at all
  };

  ProgramTextCopy() = default;
  // Closes what is still open; a target that this copy created and never
  // filled is removed again.
  ~ProgramTextCopy();
  ProgramTextCopy(const ProgramTextCopy&) = delete;
  ProgramTextCopy& operator=(const ProgramTextCopy&) = delete;

  // True when the target can be written. A file already at `path` is left
  // as it is until Copy.
  bool OpenTarget(const std::string& path);
  // True when the source opens for reading in text mode.
  bool OpenSource(const std::string& path);

  // With both open: empties the target, then copies the source in pieces
  // that end after a line feed or after 79 characters. `before_piece` runs
  // before each piece (the caller lets its dialog handle a message) and
  // returns false to stop. Line ends reach the target as CR LF whatever the
  // source had; a Ctrl-Z ends the source. Both files are closed afterwards.
  // Without both open nothing is copied and the outcome is kWriteFailed.
  Outcome Copy(const std::function<bool()>& before_piece);

 private:
  Outcome CopyPieces(const std::function<bool()>& before_piece);
  void Close();

  std::unique_ptr<platform::DosFile> source_;
  std::unique_ptr<platform::DosFile> target_;
  std::string target_path_;
  bool target_created_ = false;
  bool copy_started_ = false;
};

}  // namespace tessaly
