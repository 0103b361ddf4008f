/*
 * Keeps waiting commands in a deque, appended at the back and taken from the front, with ids found
 * by a scan of the whole queue.
 */
#include "service/command_queue.h"

#include <algorithm>

namespace tessaly::service {

bool CommandQueue::Push(Command command) {
  // Tested before the append: with 99 waiting one more fits, with 100 none.
  if (waiting_.size() >= kMostWaiting) return false;
  waiting_.push_back(std::move(command));
  return true;
}

std::optional<Command> CommandQueue::Pop() {
  if (waiting_.empty()) return std::nullopt;
  Command next = std::move(waiting_.front());
  waiting_.pop_front();
  return next;
}

bool CommandQueue::Remove(const std::string& id) {
  return std::erase_if(waiting_, [&id](const Command& c) { return c.id == id; }) > 0;
}

bool CommandQueue::Holds(const std::string& id) const {
  return std::ranges::any_of(waiting_, [&id](const Command& c) { return c.id == id; });
}

}  // namespace tessaly::service
