// How many bytes a terminal's reader waits for (VMIN, VTIME 0), changed in
// one system call: the C library's tcsetattr reads the settings before and
// after each change, three calls for a change that a reception makes twice
// a block.
#pragma once

#include <memory>

namespace tessaly::platform {

class ReadMinimum {
 public:
  explicit ReadMinimum(int fd);
  ~ReadMinimum();
  ReadMinimum(const ReadMinimum&) = delete;
  ReadMinimum& operator=(const ReadMinimum&) = delete;

  // The terminal's settings changed by other means: read them afresh at
  // the next change.
  void Forget();
  // The threshold in force (VMIN); -1 when the terminal cannot tell.
  int Current();
  // False when the terminal refused.
  bool Set(unsigned char bytes);

 private:
  struct Settings;
  // Reads the settings unless they are held; false when the terminal refused.
  bool Hold();

  int fd_;
  std::unique_ptr<Settings> held_;
};

}  // namespace tessaly::platform
