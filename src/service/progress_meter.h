// A running command's progress, as the communication dialog shows it and
// the library counts its bytes, turned into progress events: the figures of
// the step's meter (the host kit's, as the terminal shows them) at most four
// a second, and each step's last figures once it has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comm_view.h"
#include "service/payloads.h"
#include "step_meter.h"

namespace tessaly::service {

class ProgressMeter {
 public:
  static constexpr std::int64_t kShortestGapMs = 250;
  // The step's size when it begins, when the service knows it (the file's
  // for a send, the directory's for a receive).
  using SizeOf = std::function<std::optional<std::int64_t>(const host::CommView&)>;
  // The bytes the step has moved so far.
  using BytesDone = std::function<std::int64_t()>;

  ProgressMeter(std::string id, std::string op, SizeOf size_of, BytesDone bytes_done);

  // The events to publish for what the dialog shows at `now_ms`: when the
  // step is new, the last figures of the step before (unless they went out
  // already); then this step's figures, unless it is too soon after the
  // last event or nothing changed.
  std::vector<ProgressEvent> Look(const host::CommView& view, std::int64_t now_ms);
  // The command's exports returned: the last figures of its last step,
  // unless they went out already.
  std::optional<ProgressEvent> End();

 private:
  ProgressEvent Figures() const;
  bool Published(const ProgressEvent& event) const;

  std::string id_;
  std::string op_;
  SizeOf size_of_;
  BytesDone bytes_done_;
  host::CommView step_;
  host::StepMeter meter_;
  std::optional<std::int64_t> published_ms_;
  std::optional<ProgressEvent> seen_;  // the figures at the last look
  std::optional<ProgressEvent> last_;  // the last published
};

}  // namespace tessaly::service
