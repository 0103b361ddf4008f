// The commands waiting for the line, run one at a time in the order they
// came. At most 100 wait: beyond that a command is refused, so a runaway
// MES cannot fill the service's memory.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "service/command.h"

namespace tessaly::service {

class CommandQueue {
 public:
  static constexpr std::size_t kMostWaiting = 100;

  // False (and nothing queued) when kMostWaiting already wait.
  bool Push(Command command);
  std::optional<Command> Pop();
  // Takes the waiting command `id` out; false when none waits.
  bool Remove(const std::string& id);
  bool Holds(const std::string& id) const;
  std::size_t Size() const { return waiting_.size(); }
  bool Empty() const { return waiting_.empty(); }

 private:
  std::deque<Command> waiting_;
};

}  // namespace tessaly::service
