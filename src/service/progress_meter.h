// A running command's progress, as the communication dialog shows it,
// turned into progress events: bytes done of the step's size, the rate and
// the time left, at most four a second.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "service/payloads.h"

namespace tessaly::service {

// What the communication dialog shows of a step.
struct CommStep {
  std::string caption;  // "SENDING PART PROGRAM"
  std::string program;  // the file name it shows
  std::int64_t block = 0;
  bool operator==(const CommStep&) const = default;
};

// What the service can tell of a step's bytes when it begins: its size
// (the file's for a send, the directory's for a receive), and for a receive
// the bytes written so far.
struct StepBytes {
  std::optional<std::int64_t> size;
  std::function<std::int64_t()> received;
};

class ProgressMeter {
 public:
  static constexpr std::int64_t kShortestGapMs = 250;
  using MeasureOf = std::function<StepBytes(const CommStep&)>;

  ProgressMeter(std::string id, std::string op, MeasureOf measure_of);

  // The event to publish for what the dialog shows at `now_ms`; nothing when
  // it is too soon after the last one or nothing changed.
  std::optional<ProgressEvent> Look(const CommStep& step, std::int64_t now_ms);

 private:
  std::int64_t BytesDone(const CommStep& step) const;

  std::string id_;
  std::string op_;
  MeasureOf measure_of_;
  CommStep step_;
  StepBytes bytes_;
  std::int64_t started_ms_ = 0;
  std::optional<std::int64_t> published_ms_;
  std::optional<ProgressEvent> last_;
};

}  // namespace tessaly::service
