// A file that replaces another only whole: it is written beside its target
// under a name of its own and put in the target's place in one step once it
// is complete. Until then, and when it never is, the target keeps what it
// held (or stays absent).
#pragma once

#include <string>

namespace tessaly::platform {

class Replacement {
 public:
  // Creates the empty file beside `target` (the drive map applies).
  explicit Replacement(std::string target);
  // Removes the file unless it took the target's place.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Where to write; empty when no file could be created.
  const std::string& Path() const { return path_; }
  // Puts the file in the target's place; false when that failed, and then
  // the file is gone and the target unchanged.
  bool Commit();

 private:
  std::string target_;
  std::string path_;
};

}  // namespace tessaly::platform
