#include "service/state_publisher.h"

namespace tessaly::service {

StatePublisher::StatePublisher(std::string machine, Send send, Clock now)
    : machine_(std::move(machine)), send_(std::move(send)), now_(std::move(now)) {}

void StatePublisher::Set(Link link, const std::string& command, const std::string& op,
                         const std::string& reason) {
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

}  // namespace tessaly::service
