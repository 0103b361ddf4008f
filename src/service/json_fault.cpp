#include "service/json_fault.h"

namespace tessaly::service {

namespace {
// The library's id for a number that does not fit a double.
constexpr int kNumberOverflow = 406;
}  // namespace

std::string JsonFault(const nlohmann::json::exception& error) {
  if (dynamic_cast<const nlohmann::json::out_of_range*>(&error) != nullptr &&
      error.id == kNumberOverflow) {
    return "a number beyond a double's range";
  }
  // "[json.exception.type_error.302] type must be ...": the words after the tag.
  const std::string what = error.what();
  const std::size_t tag_end = what.find("] ");
  return tag_end == std::string::npos ? what : what.substr(tag_end + 2);
}

}  // namespace tessaly::service
