// The message boxes with OK alone that a test expects: each named text lets
// one box through, and any other box fails the test, so that a message
// nobody looked for cannot pass in silence.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace tessaly::test {

class ExpectedBoxes {
 public:
  void Expect(std::string text) { texts_.insert(std::move(text)); }
  // Any box may come.
  void AllowAny() { any_ = true; }
  // Takes `text`'s expectation, or fails the test when there is none.
  void Shown(const std::string& text) {
    const auto expected = texts_.find(text);
    if (expected != texts_.end()) {
      texts_.erase(expected);
    } else if (!any_) {
      ADD_FAILURE() << "a message box the test did not expect: " << text;
    }
  }

 private:
  std::multiset<std::string> texts_;
  bool any_ = false;
};

}  // namespace tessaly::test
