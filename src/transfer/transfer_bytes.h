// The bytes of its file that the communication dialog's transfer has moved:
// those of the blocks the controller acknowledged for a send, those written
// into the file for a receive. It starts at 0 with each step the dialog
// shows and keeps its last value after the transfer, so that a host reads a
// transfer's last count once it has ended.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tessaly {

class TransferBytes {
 public:
  void Restart() { bytes_ = 0; }
  // The file's position after the bytes moved so far: the count only rises.
  void Reach(std::int64_t position) { bytes_ = std::max(bytes_, position); }
  std::int64_t Bytes() const { return bytes_; }

 private:
  std::int64_t bytes_ = 0;
};

}  // namespace tessaly
