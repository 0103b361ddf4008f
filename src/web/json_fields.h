// The console's reading and writing of the services' JSON: a field read
// with the type it should have (what has another type reads as missing, so
// a payload of a wrong shape never throws), and JSON written with the bytes
// that are not UTF-8 replaced, as the service writes it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tessaly::web {

using Json = nlohmann::ordered_json;

// The field `key` of `object`; null when `object` is no object or lacks it.
Json FieldOf(const Json& object, const char* key);
// The text of the field `key`; "" when it is no text.
std::string TextOf(const Json& object, const char* key);
// `json` as compact text, any bytes that are not UTF-8 written as U+FFFD.
std::string Dumped(const Json& json);

}  // namespace tessaly::web
