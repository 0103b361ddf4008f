// A running command's progress, as the communication dialog shows it and
// the library counts its bytes, turned into progress events: bytes done of
// the step's size, the rate and the time left, at most four a second, and
// each step's last figures once it has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "service/payloads.h"

namespace tessaly::service {

// What the communication dialog shows of a step.
struct CommStep {
  int code = 0;         // DNC_STEP_*, which the service decides by
  std::string caption;  // "SENDING PART PROGRAM", which it publishes
  std::string program;  // the file name it shows
  std::int64_t block = 0;
  bool operator==(const CommStep&) const = default;
};

class ProgressMeter {
 public:
  static constexpr std::int64_t kShortestGapMs = 250;
  // The step's size when it begins, when the service knows it (the file's
  // for a send, the directory's for a receive).
  using SizeOf = std::function<std::optional<std::int64_t>(const CommStep&)>;
  // The bytes the step has moved so far.
  using BytesDone = std::function<std::int64_t()>;

  ProgressMeter(std::string id, std::string op, SizeOf size_of, BytesDone bytes_done);

  // The events to publish for what the dialog shows at `now_ms`: when the
  // step is new, the last figures of the step before (unless they went out
  // already); then this step's figures, unless it is too soon after the
  // last event or nothing changed.
  std::vector<ProgressEvent> Look(const CommStep& step, std::int64_t now_ms);
  // The command's exports returned: the last figures of its last step,
  // unless they went out already.
  std::optional<ProgressEvent> End();

 private:
  ProgressEvent Figures(const CommStep& step, std::int64_t now_ms) const;
  bool Published(const ProgressEvent& event) const;

  std::string id_;
  std::string op_;
  SizeOf size_of_;
  BytesDone bytes_done_;
  CommStep step_;
  std::optional<std::int64_t> size_;
  std::int64_t blocks_ = 0;  // the most the step's counter showed
  std::int64_t started_ms_ = 0;
  std::optional<std::int64_t> published_ms_;
  std::optional<ProgressEvent> seen_;  // the figures at the last look
  std::optional<ProgressEvent> last_;  // the last published
};

}  // namespace tessaly::service
