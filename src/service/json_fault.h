// What the JSON library refused in a payload from outside, beyond its
// syntax (which parse_error's byte already places), said for a reason rather
// than thrown on: a payload is data, and no fault of it may end the service.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tessaly::service {

// "a number beyond a double's range" (1e999), or the library's own words
// for anything else it refused.
std::string JsonFault(const nlohmann::json::exception& error);

}  // namespace tessaly::service
