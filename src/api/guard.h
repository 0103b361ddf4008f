// Keeps exceptions inside the library: an export that meets one returns its
// failure value instead.
#pragma once

#include <exception>
#include <utility>

namespace tessaly {

template <typename Result, typename Body>
Result Guarded(Result on_failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return on_failure;
  }
}

template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace tessaly
