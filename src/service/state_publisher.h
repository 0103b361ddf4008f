// The machine's state topic: published (retained) on every change of what
// the service does, with the time of that change, and never again for the
// same state, so that a subscriber sees each change once; and once more on
// request (a new connection to the broker), as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "service/payloads.h"

namespace tessaly::service {

class StatePublisher {
 public:
  using Send = std::function<void(const StateEvent& state)>;
  using Clock = std::function<UtcSeconds()>;

  StatePublisher(std::string machine, Send send, Clock now);

  void Idle() { Set(LineState::kIdle, {}, {}, {}); }
  void Busy(const std::string& command, const std::string& op) { Set(LineState::kBusy, command, op, {}); }
  void Down(const std::string& reason) { Set(LineState::kDown, {}, {}, reason); }
  void Offline() { Set(LineState::kOffline, {}, {}, {}); }
  // The last state again, with the time it began; nothing before the first.
  void Republish();
  // The last state in words for systemd's status: "idle", "busy: c-1842
  // SendProgramAndSetup", "down: why"; "starting" before the first.
  std::string Summary() const;

 private:
  // Nothing is what does not apply to the line's state.
  using Text = std::optional<std::string>;
  void Set(LineState link, const Text& command, const Text& op, const Text& reason);

  std::string machine_;
  Send send_;
  Clock now_;
  std::optional<StateEvent> last_;
};

}  // namespace tessaly::service
