// A password: held for the broker's login and nothing else. It has no
// operator<< and no comparison, so it cannot slip into a log line.
#pragma once

#include <string>
#include <utility>

namespace tessaly::service {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) : text_(std::move(text)) {}
  const std::string& Reveal() const { return text_; }
  bool Empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace tessaly::service
