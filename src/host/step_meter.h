// One step of a transfer measured, for the terminal's status line and the
// service's progress topic alike: the bytes it moved (the library's count)
// of its size, the blocks so far, how fast and how long still.
#pragma once

#include <cstdint>
#include <optional>

namespace tessaly::host {

class StepMeter {
 public:
  // A step begins at `now_ms`, of `size` bytes when the host knows it.
  void Begin(std::optional<std::int64_t> size, std::int64_t now_ms);
  // What the step shows at `now_ms`: its bytes so far and its block
  // counter. Neither goes back within a step: the dialog clears its counter
  // after the last block, and the count starts again only with the next
  // step.
  void Look(std::int64_t bytes, std::int64_t block, std::int64_t now_ms);

  std::int64_t Bytes() const { return bytes_; }
  std::optional<std::int64_t> Size() const { return size_; }
  std::int64_t Blocks() const { return blocks_; }
  // From the step's beginning to the last look.
  std::int64_t ElapsedMs() const { return looked_ms_ - started_ms_; }
  // Bytes a second since the step began; 0 before any time passed.
  std::int64_t Rate() const;
  // The whole seconds still to go at that rate; nothing without a size or
  // a rate.
  std::optional<std::int64_t> SecondsLeft() const;
  // True once a block came and the bytes reached the size.
  bool Complete() const;

 private:
  std::optional<std::int64_t> size_;
  std::int64_t bytes_ = 0;
  std::int64_t blocks_ = 0;
  std::int64_t started_ms_ = 0;
  std::int64_t looked_ms_ = 0;
};

}  // namespace tessaly::host
