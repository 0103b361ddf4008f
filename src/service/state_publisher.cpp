/*
 * Remembers the last state in last_ and sends a new one only when its link or texts differ;
 * Republish and Summary read that same copy.
 */
#include "service/state_publisher.h"

namespace tessaly::service {

StatePublisher::StatePublisher(std::string machine, Send send, Clock now)
    : machine_(std::move(machine)), send_(std::move(send)), now_(std::move(now)) {}

void StatePublisher::Set(LineState link, const Text& command, const Text& op, const Text& reason) {
  // The time is left out of the comparison: repeating Idle() sends nothing, and `since` stays at
  // the first call's time.
  if (last_ && last_->link == link && last_->command == command && last_->op == op &&
      last_->reason == reason) {
    return;
  }
  last_ = StateEvent{machine_, link, command, op, reason, now_()};
  send_(*last_);
}

void StatePublisher::Republish() {
  if (last_) send_(*last_);
}

std::string StatePublisher::Summary() const {
  if (!last_) return "starting";
  std::string words = LineStateName(last_->link);
  if (last_->command) words += ": " + *last_->command + " " + last_->op.value_or("");
  if (last_->reason) words += ": " + *last_->reason;
  return words;
}

}  // namespace tessaly::service
